#include "face/row_pass.h"

#include <algorithm>

#include "gpu/gl.h"
#include "gpu/pass_counter.h"
#include "gpu/screen_quad.h"

void DrawRowPass(const RenderTarget& target, int32_t columns, int32_t rows, const ScreenQuad& quad) {
    PassCounter += 1;
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    glViewport(0, 0, std::min(columns, target.width), std::clamp(rows, 1, target.height));
    const GLfloat zero[4] = {0.f, 0.f, 0.f, 0.f};
    for (int32_t i = 0; i < target.count; ++i) glClearBufferfv(GL_COLOR, i, zero);
    quad.Draw();
}

void BindSamplers(const ShaderProgram& program, std::initializer_list<PassSampler> samplers) {
    int32_t unit = 0;
    for (const PassSampler& sampler : samplers) {
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_2D, sampler.texture);
        glUniform1i(program.UniformLocation(sampler.name), unit);
        ++unit;
    }
    glActiveTexture(GL_TEXTURE0);
}
