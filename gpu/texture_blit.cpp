/*
 * Finds out from the current GL state whether a framebuffer blit can replace a shader copy, and
 * blits if so. The destination is checked first, before any object is made; the texture is checked
 * by the same format test once it hangs on a temporary read framebuffer. Both framebuffer bindings
 * are kept for the whole call, so each return leaves them as they were.
 */
#include "gpu/texture_blit.h"

#include <initializer_list>

#include "gpu/gl.h"
#include "gpu/pass_cost.h"
#include "gpu/scoped_keep.h"

namespace {

// Whether the attachment holds 8-bit unsigned normalized RGBA, linear.
bool PlainRgba8(GLenum framebuffer, GLenum attachment) {
    GLint type = GL_NONE;
    glGetFramebufferAttachmentParameteriv(framebuffer, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
    // With nothing attached, the size queries below would be GL errors.
    if (type == GL_NONE) return false;
    for (GLenum channel : {GL_FRAMEBUFFER_ATTACHMENT_RED_SIZE, GL_FRAMEBUFFER_ATTACHMENT_GREEN_SIZE,
                           GL_FRAMEBUFFER_ATTACHMENT_BLUE_SIZE, GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE}) {
        GLint size = 0;
        glGetFramebufferAttachmentParameteriv(framebuffer, attachment, channel, &size);
        // An RGB8 attachment fails here with an alpha size of 0. An sRGB one has the right sizes
        // and fails on its encoding below, an 8-bit integer one on its component type.
        if (size != 8) return false;
    }
    GLint component = GL_NONE, encoding = GL_NONE;
    glGetFramebufferAttachmentParameteriv(framebuffer, attachment, GL_FRAMEBUFFER_ATTACHMENT_COMPONENT_TYPE,
                                          &component);
    glGetFramebufferAttachmentParameteriv(framebuffer, attachment, GL_FRAMEBUFFER_ATTACHMENT_COLOR_ENCODING,
                                          &encoding);
    return component == GL_UNSIGNED_NORMALIZED && encoding == GL_LINEAR;
}

// The one attachment the bound draw framebuffer's draw buffers name, or
// GL_NONE when there are none or several.
GLenum SoleDrawAttachment(bool windowSystem) {
    GLint count = 1;
    glGetIntegerv(GL_MAX_DRAW_BUFFERS, &count);
    GLint first = GL_NONE;
    glGetIntegerv(GL_DRAW_BUFFER0, &first);
    // Any further buffer rules the blit out, since a blit writes to all the draw buffers.
    for (GLint i = 1; i < count; ++i) {
        GLint other = GL_NONE;
        glGetIntegerv(GL_DRAW_BUFFER0 + i, &other);
        if (other != GL_NONE) return GL_NONE;
    }
    if (!windowSystem) return static_cast<GLenum>(first);
    // The window system's buffers are asked for by their left-hand names.
    if (first == GL_BACK) return GL_BACK_LEFT;
    if (first == GL_FRONT) return GL_FRONT_LEFT;
    if (first == GL_BACK_LEFT || first == GL_FRONT_LEFT) return static_cast<GLenum>(first);
    // Other names, such as GL_FRONT_AND_BACK, can stand for more than one buffer and are refused.
    return GL_NONE;
}

}  // namespace

bool BlitTextureExactly(uint32_t texture, int32_t width, int32_t height, int32_t x, int32_t y) {
    if (texture == 0 || width < 1 || height < 1) return false;
    const ScopedKeep keep(kKeepDrawFramebuffer | kKeepReadFramebuffer);
    GLint sampleBuffers = 0;
    glGetIntegerv(GL_SAMPLE_BUFFERS, &sampleBuffers);
    if (sampleBuffers != 0) return false;
    const GLenum attachment = SoleDrawAttachment(keep.DrawFramebuffer() == 0);
    if (attachment == GL_NONE || !PlainRgba8(GL_DRAW_FRAMEBUFFER, attachment)) return false;

    GLuint source = 0;
    glGenFramebuffers(1, &source);
    // Binds the read target alone; the caller's framebuffer stays the draw target of the blit.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    const bool usable = glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE &&
                        PlainRgba8(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0);
    if (usable) {
        PassCostCopy(width, height);
        // Both rectangles have the same size, so nothing is scaled: 64 by 32 texels at (10, 20)
        // end at (74, 52).
        glBlitFramebuffer(0, 0, width, height, x, y, x + width, y + height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    // Deleting the bound framebuffer resets the read binding to 0; keep then puts the caller's
    // back.
    glDeleteFramebuffers(1, &source);
    return usable;
}
