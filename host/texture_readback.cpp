/*
 * Attaches the texture to a temporary framebuffer and reads it from there, leaving the draw
 * framebuffer binding alone.
 */
#include "host/texture_readback.h"

#include "gpu/gl.h"

void ReadTextureTexels(uint32_t texture, int width, int height, float* rgba) {
    GLint previousRead = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    // Waits until the GPU has finished the texture. A texel takes 16 bytes, so rows need no
    // padding at any pack alignment.
    glReadPixels(0, 0, width, height, GL_RGBA, GL_FLOAT, rgba);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previousRead));
    glDeleteFramebuffers(1, &framebuffer);
}
