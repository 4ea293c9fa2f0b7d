// A lead's finished result kept for the copies that show it: the output and
// composite render into a picture-sized capture target, which is then copied
// to the host framebuffer; followers copy the same texels into theirs.
#pragma once
#include <cstdint>

#include "gpu/screen_quad.h"
#include "gpu/render_target.h"
#include "gpu/shader_program.h"

constexpr int32_t kCaptureIdleFrames = 600;  // frames without capture before the target goes

class ResultCapture {
public:
    bool CreateProgram();
    void ReleaseProgram();
    void Release();

    // Makes (or keeps) the capture target at this size and binds it with the
    // viewport (0, 0, width, height); false when it cannot be made.
    bool Begin(int32_t width, int32_t height);
    // A frame without capture: an idle target is deleted after a while.
    void Skip();
    uint32_t Texture() const { return target_.Texture(); }

    // Draws src texel for texel over the bound framebuffer at viewport vp;
    // with check, the host texel wherever match texel 0 says the pictures differ.
    void Show(uint32_t src, uint32_t host, uint32_t match, const int32_t vp[4], bool check, const ScreenQuad& quad) const;

private:
    ShaderProgram program_;
    RenderTarget target_;
    int32_t idleFrames_ = 0;
};
