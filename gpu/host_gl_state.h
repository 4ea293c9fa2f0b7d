// The GL state a host holds when it calls the effect, saved on entry and given
// back on exit, whatever path the call takes: programs, vertex arrays,
// buffers, every texture unit a pass may use, the draw and read framebuffers
// (separately), viewport, scissor box, the capabilities the passes switch off
// and the write masks. Inside the scope the context draws as every pass
// expects: no blending, depth, stencil, scissor, culling or clip distances,
// colour writes to every channel, stored values written as they are (no sRGB
// encoding on the way out), no pixel buffer bound and the pixel-store
// defaults, so uploads and read-backs take their own memory as it is laid out.
#pragma once
#include "gpu/gl.h"

class ScopedHostGLState {
public:
    ScopedHostGLState();
    ~ScopedHostGLState();
    ScopedHostGLState(const ScopedHostGLState&) = delete;
    ScopedHostGLState& operator=(const ScopedHostGLState&) = delete;

    // Units a pass may bind; the composite, the widest pass, uses 18.
    static constexpr int kUnits = 24;

    const GLint* Viewport() const { return viewport_; }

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
    GLboolean colorMask_[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    static constexpr int kPixelStoreCount = 10;
    GLint pixelStores_[kPixelStoreCount] = {};
    GLboolean blend_ = GL_FALSE, depthTest_ = GL_FALSE, stencilTest_ = GL_FALSE, scissorTest_ = GL_FALSE;
    GLboolean cullFace_ = GL_FALSE, framebufferSrgb_ = GL_FALSE, programPointSize_ = GL_FALSE;
    GLboolean clip0_ = GL_FALSE, clip1_ = GL_FALSE;
};
