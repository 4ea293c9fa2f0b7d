// OBS keeps its own record of what is bound (program, vertex arrays, textures
// per unit, framebuffers) and trusts it on the next draw, so the GL state an
// effect frame may touch is saved before the frame and put back after it.
#pragma once
#include "platform/gl.h"

class ScopedEffectGLState {
public:
    ScopedEffectGLState();
    ~ScopedEffectGLState();
    ScopedEffectGLState(const ScopedEffectGLState&) = delete;
    ScopedEffectGLState& operator=(const ScopedEffectGLState&) = delete;

    static constexpr int kUnits = 16;

private:
    GLint program_ = 0;
    GLint vertexArray_ = 0;
    GLint arrayBuffer_ = 0;
    GLint packBuffer_ = 0;
    GLint unpackBuffer_ = 0;
    GLint renderbuffer_ = 0;
    GLint drawFramebuffer_ = 0;
    GLint readFramebuffer_ = 0;
    GLint activeTexture_ = GL_TEXTURE0;
    GLint textures2D_[kUnits] = {};
    GLint textureArrays_[kUnits] = {};
    GLint viewport_[4] = {};
    GLint scissorBox_[4] = {};
    GLint depthFunc_ = GL_LESS;
    GLboolean depthMask_ = GL_TRUE;
    GLint packAlignment_ = 4;
    GLint unpackAlignment_ = 4;
    GLboolean blend_ = GL_FALSE, depthTest_ = GL_FALSE, scissorTest_ = GL_FALSE, cullFace_ = GL_FALSE;
    GLboolean framebufferSrgb_ = GL_FALSE, clip0_ = GL_FALSE, clip1_ = GL_FALSE;
};

// The picture texture sampled as an FFGL host's for one frame: filtered
// linearly and clamped at the edges. Its own settings come back afterwards,
// since OBS remembers what it set on each texture.
class ScopedPictureSampling {
public:
    explicit ScopedPictureSampling(GLuint texture);
    ~ScopedPictureSampling();
    ScopedPictureSampling(const ScopedPictureSampling&) = delete;
    ScopedPictureSampling& operator=(const ScopedPictureSampling&) = delete;

private:
    GLuint texture_;
    GLint binding_ = 0;
    GLint minFilter_ = 0, magFilter_ = 0, wrapS_ = 0, wrapT_ = 0;
};
