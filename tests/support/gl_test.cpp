/*
 * Gives each test its own GL 4.1 context, released at the end, and helpers for reading textures
 * and locating data files.
 */
#include "tests/support/gl_test.h"

#include "host/texture_readback.h"
#include "platform/gl_loader.h"

void GlTest::SetUp() {
    ASSERT_TRUE(context_.Create(4, 1)) << context_.Error();
    ASSERT_TRUE(LoadGLOnce());
}

void GlTest::TearDown() { context_.Release(); }

std::vector<float> ReadTextureRGBA(unsigned texture, int width, int height) {
    // Texels that the readback leaves unwritten stay at -1 and cannot pass for black.
    std::vector<float> pixels(static_cast<size_t>(width) * height * 4, -1.f);
    ReadTextureTexels(texture, width, height, pixels.data());
    return pixels;
}

std::string TestDataPath(const std::string& name) { return std::string(VELVORA_SOURCE_DIR) + "/tests/data/" + name; }
