// The start every beauty pass shares: count it, bind its target, set the
// viewport from the origin and clear every colour attachment to zero.
#pragma once
#include "gpu/gl.h"
#include "gpu/pass_counter.h"
#include "gpu/render_target.h"

inline void BeginBeautyPass(const RenderTarget& target, int32_t width, int32_t height) {
    PassCounter += 1;
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    glViewport(0, 0, width, height);
    const GLfloat zero[4] = {0.f, 0.f, 0.f, 0.f};
    for (int i = 0; i < target.count; ++i) glClearBufferfv(GL_COLOR, i, zero);
}
