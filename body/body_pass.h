// The start every body pass shares: count it, bind its target, set the
// viewport to the whole target and clear every colour attachment to zero.
#pragma once
#include "gpu/gl.h"
#include "gpu/pass_counter.h"
#include "gpu/render_target.h"

inline void BeginBodyPass(const RenderTarget& target) {
    PassCounter += 1;
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    glViewport(0, 0, target.width, target.height);
    const GLfloat zero[4] = {0.f, 0.f, 0.f, 0.f};
    for (int i = 0; i < target.count; ++i) glClearBufferfv(GL_COLOR, i, zero);
}
