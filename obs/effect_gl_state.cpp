/*
 * Saves OpenGL state on construction and puts it back on destruction, so drawing done in between
 * does not disturb the saved parts. One class covers bindings, enables, viewport and pixel
 * storage; the other covers the sampling settings of one texture. Both ask the driver for the
 * current values instead of tracking them, and both need the same GL context current at either end
 * of their life.
 */
#include "obs/effect_gl_state.h"

namespace {

void SetEnabled(GLenum capability, GLboolean on) {
    if (on) glEnable(capability);
    else glDisable(capability);
}

// The zero start matters: a query that GL rejects leaves value untouched, and for a binding 0 then
// reads as nothing bound.
GLint Integer(GLenum name) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

}  // namespace

ScopedEffectGLState::ScopedEffectGLState() {
    program_ = Integer(GL_CURRENT_PROGRAM);
    vertexArray_ = Integer(GL_VERTEX_ARRAY_BINDING);
    arrayBuffer_ = Integer(GL_ARRAY_BUFFER_BINDING);
    packBuffer_ = Integer(GL_PIXEL_PACK_BUFFER_BINDING);
    unpackBuffer_ = Integer(GL_PIXEL_UNPACK_BUFFER_BINDING);
    renderbuffer_ = Integer(GL_RENDERBUFFER_BINDING);
    drawFramebuffer_ = Integer(GL_DRAW_FRAMEBUFFER_BINDING);
    readFramebuffer_ = Integer(GL_READ_FRAMEBUFFER_BINDING);
    // Read before the loop, which moves the active unit and would otherwise hide the one to return
    // to.
    activeTexture_ = Integer(GL_ACTIVE_TEXTURE);
    // Texture bindings belong to a unit, so each of the kUnits units is made active in turn. The
    // 2D and 2D array targets are separate bindings of the same unit, so both are saved.
    for (int unit = 0; unit < kUnits; ++unit) {
        glActiveTexture(GL_TEXTURE0 + unit);
        textures2D_[unit] = Integer(GL_TEXTURE_BINDING_2D);
        textureArrays_[unit] = Integer(GL_TEXTURE_BINDING_2D_ARRAY);
    }
    glActiveTexture(static_cast<GLenum>(activeTexture_));
    glGetIntegerv(GL_VIEWPORT, viewport_);
    glGetIntegerv(GL_SCISSOR_BOX, scissorBox_);
    depthFunc_ = Integer(GL_DEPTH_FUNC);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask_);
    packAlignment_ = Integer(GL_PACK_ALIGNMENT);
    unpackAlignment_ = Integer(GL_UNPACK_ALIGNMENT);
    blend_ = glIsEnabled(GL_BLEND);
    depthTest_ = glIsEnabled(GL_DEPTH_TEST);
    scissorTest_ = glIsEnabled(GL_SCISSOR_TEST);
    cullFace_ = glIsEnabled(GL_CULL_FACE);
    framebufferSrgb_ = glIsEnabled(GL_FRAMEBUFFER_SRGB);
    clip0_ = glIsEnabled(GL_CLIP_DISTANCE0);
    clip1_ = glIsEnabled(GL_CLIP_DISTANCE1);
    // The effect writes the picture's stored bytes, as into an FFGL host's
    // RGBA8 framebuffer; OBS's targets are sRGB and would otherwise encode them again.
    glDisable(GL_FRAMEBUFFER_SRGB);
}

ScopedEffectGLState::~ScopedEffectGLState() {
    SetEnabled(GL_BLEND, blend_);
    SetEnabled(GL_DEPTH_TEST, depthTest_);
    SetEnabled(GL_SCISSOR_TEST, scissorTest_);
    SetEnabled(GL_CULL_FACE, cullFace_);
    // Also undoes the constructor's own glDisable, which came after the old value was saved.
    SetEnabled(GL_FRAMEBUFFER_SRGB, framebufferSrgb_);
    SetEnabled(GL_CLIP_DISTANCE0, clip0_);
    SetEnabled(GL_CLIP_DISTANCE1, clip1_);
    glDepthFunc(static_cast<GLenum>(depthFunc_));
    glDepthMask(depthMask_);
    glPixelStorei(GL_PACK_ALIGNMENT, packAlignment_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, unpackAlignment_);
    glScissor(scissorBox_[0], scissorBox_[1], scissorBox_[2], scissorBox_[3]);
    glViewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
    for (int unit = 0; unit < kUnits; ++unit) {
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(textures2D_[unit]));
        glBindTexture(GL_TEXTURE_2D_ARRAY, static_cast<GLuint>(textureArrays_[unit]));
    }
    glActiveTexture(static_cast<GLenum>(activeTexture_));
    // Two calls, because binding to GL_FRAMEBUFFER would put one framebuffer on both targets, and
    // the saved draw and read framebuffers may differ.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawFramebuffer_));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFramebuffer_));
    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(renderbuffer_));
    glBindBuffer(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(packBuffer_));
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, static_cast<GLuint>(unpackBuffer_));
    glBindVertexArray(static_cast<GLuint>(vertexArray_));
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(arrayBuffer_));
    glUseProgram(static_cast<GLuint>(program_));
}

// Filter and wrap settings live in the texture object, so it is bound to the active unit just long
// enough to read and change them. They then hold on whichever unit samples the texture, unless a
// sampler object is bound there.
ScopedPictureSampling::ScopedPictureSampling(GLuint texture) : texture_(texture) {
    binding_ = Integer(GL_TEXTURE_BINDING_2D);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter_);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter_);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrapS_);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrapT_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(binding_));
}

ScopedPictureSampling::~ScopedPictureSampling() {
    // Asked again instead of taken from binding_: another texture may have been bound, or another
    // unit made active, since construction, and this is the binding that has to survive the
    // destructor.
    GLint binding = Integer(GL_TEXTURE_BINDING_2D);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrapS_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrapT_);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(binding));
}
