/*
 * Begin sets up the capture target for rendering and resets the idle count, Skip ages it on frames
 * without a capture, and Show draws whichever textures the caller passes, with the program
 * CreateProgram built.
 */
#include "plugin/result_capture.h"

#include <string>

#include "glsl_sources.h"
#include "gpu/gl.h"
#include "gpu/pass.h"
#include "gpu/screen_quad.h"

bool ResultCapture::CreateProgram() {
    return program_.Create(ScreenQuadVertexSource(), glsl::plugin_result_copy);
}

void ResultCapture::ReleaseProgram() { program_.Release(); }

void ResultCapture::Release() {
    target_.Release();
    idleFrames_ = 0;
}

bool ResultCapture::Begin(int32_t width, int32_t height) {
    // A kept target must match the size exactly, so a resize in either dimension replaces it.
    if (!target_.Exists() || target_.width != width || target_.height != height) {
        target_.Release();
        if (!target_.Create(width, height, GL_RGBA16F, false, 1)) {
            Skip();
            return false;
        }
    }
    idleFrames_ = 0;
    BindDrawTarget(target_, width, height);
    return true;
}

void ResultCapture::Skip() {
    if (!target_.Exists()) return;
    idleFrames_ += 1;
    // The 600th skip in a row still keeps the target; the 601st releases it.
    if (idleFrames_ > kCaptureIdleFrames) Release();
}

void ResultCapture::Show(uint32_t src, uint32_t host, uint32_t match, const int32_t vp[4], bool check,
                         const ScreenQuad& quad) const {
    Pass pass(program_, {{"Src", src}, {"Host", host}, {"Match", match}});
    pass.Vec4("Vp", float(vp[0]), float(vp[1]), float(vp[2]), float(vp[3]));
    pass.Int("Check", check ? 1 : 0);
    pass.BeginOnBound(vp);
    quad.Draw();
}
