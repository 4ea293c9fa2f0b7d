#include "gpu/scoped_keep.h"

ScopedKeep::ScopedKeep(uint32_t keep) : keep_(keep) {
    if (keep_ & kKeepDrawFramebuffer) glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw_);
    if (keep_ & kKeepReadFramebuffer) glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read_);
    if (keep_ & kKeepViewport) glGetIntegerv(GL_VIEWPORT, viewport_);
    if (keep_ & kKeepPackBuffer) glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &pack_);
    if (keep_ & kKeepTexture2D) glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture2D_);
    if (keep_ & kKeepTexture2DArray) glGetIntegerv(GL_TEXTURE_BINDING_2D_ARRAY, &textureArray_);
    if (keep_ & kKeepRenderbuffer) glGetIntegerv(GL_RENDERBUFFER_BINDING, &renderbuffer_);
}

ScopedKeep::~ScopedKeep() {
    if (keep_ & kKeepDrawFramebuffer) glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(draw_));
    if (keep_ & kKeepReadFramebuffer) glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read_));
    if (keep_ & kKeepViewport) glViewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
    if (keep_ & kKeepPackBuffer) glBindBuffer(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(pack_));
    if (keep_ & kKeepTexture2D) glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture2D_));
    if (keep_ & kKeepTexture2DArray) glBindTexture(GL_TEXTURE_2D_ARRAY, static_cast<GLuint>(textureArray_));
    if (keep_ & kKeepRenderbuffer) glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(renderbuffer_));
}
