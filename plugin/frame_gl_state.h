// The host's GL state that a frame changes, saved on entry and given back on
// exit, whatever path the frame takes.
#pragma once
#include "gpu/gl.h"

// The constructor reads the state and then switches it off; the destructor puts it back. Both must
// run with the same context current, and nested scopes must end in reverse order. Program, vertex
// array and active texture unit are not saved: they are left at 0, 0 and unit 0.
class ScopedFrameGLState {
public:
    ScopedFrameGLState() {
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer_);
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer_);
        glGetIntegerv(GL_VIEWPORT, viewport_);
        blend_ = glIsEnabled(GL_BLEND);
        depth_ = glIsEnabled(GL_DEPTH_TEST);
        scissor_ = glIsEnabled(GL_SCISSOR_TEST);
        cull_ = glIsEnabled(GL_CULL_FACE);
        // Every pass replaces its pixels: no blending, depth or scissor of the host's.
        glDisable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_CULL_FACE);
    }
    ~ScopedFrameGLState() {
        SetEnabled(GL_BLEND, blend_);
        SetEnabled(GL_DEPTH_TEST, depth_);
        SetEnabled(GL_SCISSOR_TEST, scissor_);
        SetEnabled(GL_CULL_FACE, cull_);
        // Clip distances are switched off at the end whatever they were on entry.
        glDisable(GL_CLIP_DISTANCE0);
        glDisable(GL_CLIP_DISTANCE1);
        glUseProgram(0);
        glBindVertexArray(0);
        glActiveTexture(GL_TEXTURE0);
        // Draw and read bindings are restored separately because a host may have different
        // framebuffers on them; binding GL_FRAMEBUFFER would set both to one.
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawFramebuffer_));
        glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFramebuffer_));
        glViewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
    }
    // A copy would restore the state a second time, at the wrong moment.
    ScopedFrameGLState(const ScopedFrameGLState&) = delete;
    ScopedFrameGLState& operator=(const ScopedFrameGLState&) = delete;

    const GLint* Viewport() const { return viewport_; }

private:
    static void SetEnabled(GLenum capability, GLboolean on) {
        if (on) glEnable(capability);
        else glDisable(capability);
    }

    GLint drawFramebuffer_ = 0;
    GLint readFramebuffer_ = 0;
    GLint viewport_[4] = {0, 0, 0, 0};
    GLboolean blend_ = GL_FALSE;
    GLboolean depth_ = GL_FALSE;
    GLboolean scissor_ = GL_FALSE;
    GLboolean cull_ = GL_FALSE;
};
