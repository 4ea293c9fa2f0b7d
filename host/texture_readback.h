// Synchronous read-back of a colour texture as RGBA floats, for diagnostics and
// tests (the effect itself only reads back through fenced pixel-pack buffers).
// Header-only, so any test or benchmark program can use it without linking more.
#pragma once
#include <cstdint>

#include "platform/gl.h"

// Reads width x height texels of a framebuffer-attachable 2D texture, rows
// bottom-up as GL stores them, into rgba (width * height * 4 floats). A texture
// that cannot be attached leaves rgba as it was. Gives back the caller's read
// framebuffer binding.
inline void ReadTextureTexels(uint32_t texture, int width, int height, float* rgba) {
    GLint previousRead = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_FLOAT, rgba);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previousRead));
    glDeleteFramebuffers(1, &framebuffer);
}
