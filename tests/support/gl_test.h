// The shared fixture of every test that needs GL: a headless 4.1 core context
// made current, with the entry points loaded.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/headless_context.h"

class GlTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    HeadlessContext context_;
};

// Reads texture 0..n of a framebuffer-attachable RGBA32F/RGBA16F texture as floats.
std::vector<float> ReadTextureRGBA(unsigned texture, int width, int height);

// Absolute path of a file below the source tree's tests/data.
std::string TestDataPath(const std::string& name);
