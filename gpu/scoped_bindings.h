// Bindings and state that undo themselves on exit, for the draws inside a pass
// (its program, textures and target are the Pass's own, gpu/pass.h).
#pragma once
#include <cstdint>

#include "gpu/gl.h"

class ScopedVAOBinding {
public:
    explicit ScopedVAOBinding(uint32_t vao) { glBindVertexArray(vao); }
    ~ScopedVAOBinding() { glBindVertexArray(0); }
    ScopedVAOBinding(const ScopedVAOBinding&) = delete;
    ScopedVAOBinding& operator=(const ScopedVAOBinding&) = delete;
};

class ScopedBufferBinding {
public:
    ScopedBufferBinding(GLenum target, uint32_t buffer) : target_(target) { glBindBuffer(target, buffer); }
    ~ScopedBufferBinding() { glBindBuffer(target_, 0); }
    ScopedBufferBinding(const ScopedBufferBinding&) = delete;
    ScopedBufferBinding& operator=(const ScopedBufferBinding&) = delete;

private:
    GLenum target_;
};

// Nearest-wins depth testing with depth writes, for draws that keep the front
// surface; the host's depth comparison and write mask come back on exit.
class ScopedDepthWrite {
public:
    ScopedDepthWrite() {
        glGetIntegerv(GL_DEPTH_FUNC, &func_);
        glGetBooleanv(GL_DEPTH_WRITEMASK, &mask_);
        glDepthFunc(GL_LESS);
        glDepthMask(GL_TRUE);
    }
    ~ScopedDepthWrite() {
        glDepthFunc(static_cast<GLenum>(func_));
        glDepthMask(mask_);
    }
    ScopedDepthWrite(const ScopedDepthWrite&) = delete;
    ScopedDepthWrite& operator=(const ScopedDepthWrite&) = delete;

private:
    GLint func_ = GL_LESS;
    GLboolean mask_ = GL_TRUE;
};

// The scissor test on and its box on a viewport (x, y, width, height) for the
// scope; the previous box and test state come back on exit.
class ScopedScissor {
public:
    explicit ScopedScissor(const float viewport[4]) {
        glGetIntegerv(GL_SCISSOR_BOX, box_);
        enabled_ = glIsEnabled(GL_SCISSOR_TEST);
        glEnable(GL_SCISSOR_TEST);
        glScissor(GLint(viewport[0]), GLint(viewport[1]), GLsizei(viewport[2]), GLsizei(viewport[3]));
    }
    ~ScopedScissor() {
        glScissor(box_[0], box_[1], box_[2], box_[3]);
        if (!enabled_) glDisable(GL_SCISSOR_TEST);
    }
    ScopedScissor(const ScopedScissor&) = delete;
    ScopedScissor& operator=(const ScopedScissor&) = delete;

private:
    GLint box_[4] = {0, 0, 0, 0};
    GLboolean enabled_ = GL_FALSE;
};
