// Runs the beauty rendering as the frame driver does, over a test picture with
// faces made by hand: the face passes, the output pass into a picture-sized
// RGBA8 target (standing in for the host's framebuffer), then the composite.
#pragma once
#include <array>
#include <cstdint>

#include "beauty/beauty_renderer.h"
#include "beauty/output_pass.h"
#include "gpu/render_target.h"
#include "gpu/screen_quad.h"
#include "plugin/param_table.h"
#include "tests/support/beauty_faces.h"
#include "tests/support/float_image.h"

class BeautyHarness {
public:
    bool Create(const FloatImage& picture, int slots = 4);
    void Release();
    // A new camera picture of the same size.
    void SetPicture(const FloatImage& picture);
    // Every parameter at its default.
    std::array<float, kParamCount>& Params() { return params_; }
    FaceTableTextures& Faces() { return faces_; }
    // With true the shape controls among the parameters warp the faces (off
    // by default: most beauty tests look at colour alone).
    void UseShape(bool on) { useShape_ = on; }
    // One frame: the face tables' current rows go in (rows = faces reported).
    FloatImage RunFrame(int rows, bool restart = false, float fps = 30.f);
    BeautyRenderer& Renderer() { return renderer_; }

private:
    BeautyRenderer renderer_;
    OutputPass output_;
    ScreenQuad quad_;
    RenderTarget destination_;
    FaceTableTextures faces_;
    bool useShape_ = false;
    std::array<float, kParamCount> params_{};
    uint32_t host_ = 0;
    int width_ = 0;
    int height_ = 0;
    int slots_ = 4;
};
