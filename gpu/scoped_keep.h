// Bindings kept for a scope: the ones asked for are read on entry and put
// back on exit, whatever path leaves the scope. For the passes and uploads
// inside one plugin call; the host's whole state is ScopedHostGLState's.
#pragma once
#include <cstdint>

#include "gpu/gl.h"

enum KeepBits : uint32_t {
    kKeepDrawFramebuffer = 1u << 0,
    kKeepReadFramebuffer = 1u << 1,
    kKeepViewport = 1u << 2,
    kKeepPackBuffer = 1u << 3,
    kKeepTexture2D = 1u << 4,  // on the active unit
    kKeepTexture2DArray = 1u << 5,  // on the active unit
    kKeepRenderbuffer = 1u << 6,
    // What a sequence of passes changes: both framebuffers and the viewport.
    kKeepTarget = kKeepDrawFramebuffer | kKeepReadFramebuffer | kKeepViewport,
};

class ScopedKeep {
public:
    explicit ScopedKeep(uint32_t keep);
    ~ScopedKeep();
    ScopedKeep(const ScopedKeep&) = delete;
    ScopedKeep& operator=(const ScopedKeep&) = delete;

    // The viewport in force on entry (zeros unless kept).
    const GLint* Viewport() const { return viewport_; }
    // The draw framebuffer bound on entry (0 unless kept).
    GLuint DrawFramebuffer() const { return static_cast<GLuint>(draw_); }

private:
    uint32_t keep_;
    GLint draw_ = 0;
    GLint read_ = 0;
    GLint viewport_[4] = {0, 0, 0, 0};
    GLint pack_ = 0;
    GLint texture2D_ = 0;
    GLint textureArray_ = 0;
    GLint renderbuffer_ = 0;
};
