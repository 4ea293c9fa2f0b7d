// Fixture for tests that run a real photo through Velvora.so as a host runs a
// camera: one instance, the photo as its input texture every frame at 30
// frames per second, the host's RGBA8 framebuffer read back.
#pragma once
#include "gpu/render_target.h"
#include "tests/support/float_image.h"
#include "tests/support/plugin_test.h"

class PhotoEffect : public PluginTest {
protected:
    void Open(const char* photo);
    // Lets the next case Open another photo.
    void Close();
    void TearDown() override;
    // count camera frames through plugMain; the last result.
    FloatImage Frames(int count);

    FloatImage photo_;
    RenderTarget host_;
    FFInstanceID effect_ = nullptr;
    int frames_ = 0;
};
