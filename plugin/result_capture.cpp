#include "plugin/result_capture.h"

#include <string>

#include "glsl_sources.h"
#include "gpu/gl.h"
#include "gpu/pass_cost.h"
#include "gpu/pass_counter.h"

bool ResultCapture::BuildProgram() {
    return program_.Build(glsl::gpu_screen_quad_vertex, std::string("#version 410 core\n") + glsl::plugin_result_copy);
}

void ResultCapture::ReleaseProgram() { program_.Release(); }

void ResultCapture::Release() {
    target_.Destroy();
    idleFrames_ = 0;
}

bool ResultCapture::Begin(int32_t width, int32_t height) {
    if (!target_.Exists() || target_.width != width || target_.height != height) {
        target_.Destroy();
        if (!target_.Create(width, height, GL_RGBA16F, false, 1)) {
            Skip();
            return false;
        }
    }
    idleFrames_ = 0;
    glBindFramebuffer(GL_FRAMEBUFFER, target_.framebuffer);
    glViewport(0, 0, width, height);
    return true;
}

void ResultCapture::Skip() {
    if (!target_.Exists()) return;
    idleFrames_ += 1;
    if (idleFrames_ > kCaptureIdleFrames) Release();
}

void ResultCapture::Show(uint32_t src, uint32_t host, uint32_t match, const int32_t vp[4], bool check,
                         const ScreenQuad& quad) const {
    PassCounter += 1;
    glUseProgram(program_.Id());
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, match);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, host);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, src);
    glUniform1i(program_.UniformLocation("Src"), 0);
    glUniform1i(program_.UniformLocation("Host"), 1);
    glUniform1i(program_.UniformLocation("Match"), 2);
    glUniform4f(program_.UniformLocation("Vp"), float(vp[0]), float(vp[1]), float(vp[2]), float(vp[3]));
    glUniform1i(program_.UniformLocation("Check"), check ? 1 : 0);
    PassCostMark();
    quad.Draw();
    UnbindTextureUnits(3);
    glUseProgram(0);
}
