/*
 * Reads the context's state into members on construction, sets a plain drawing state, and writes
 * the saved values back on destruction. Everything is read before the drawing state is set, so the
 * saved values are the host's. One table of pixel-store names drives the save, the reset and the
 * restore, which keeps the three in step. The same context must be current at both ends of the
 * scope, and a pass that changes state not saved here leaves it changed for the host.
 */
#include "gpu/host_gl_state.h"

namespace {

void SetEnabled(GLenum capability, GLboolean on) {
    if (on) glEnable(capability);
    else glDisable(capability);
}

// Pixel-store parameters with their GL defaults.
struct PixelStore {
    // Serves both to query the host's value and to set it again.
    GLenum name;
    GLint initial;
};
// The position in this table is also the index into pixelStores_, so save and restore must walk it
// in the same order. A new entry needs kPixelStoreCount raised with it.
constexpr PixelStore kPixelStoreDefaults[] = {
    {GL_PACK_ALIGNMENT, 4},     {GL_PACK_ROW_LENGTH, 0},     {GL_PACK_SKIP_PIXELS, 0},
    {GL_PACK_SKIP_ROWS, 0},     {GL_UNPACK_ALIGNMENT, 4},    {GL_UNPACK_ROW_LENGTH, 0},
    {GL_UNPACK_SKIP_PIXELS, 0}, {GL_UNPACK_SKIP_ROWS, 0},    {GL_UNPACK_IMAGE_HEIGHT, 0},
    {GL_UNPACK_SKIP_IMAGES, 0},
};

// Starts from zero because a query that raises a GL error writes nothing; the result is then 0,
// not an undefined value.
GLint Integer(GLenum name) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

}  // namespace

ScopedHostGLState::ScopedHostGLState() {
    program_ = Integer(GL_CURRENT_PROGRAM);
    vertexArray_ = Integer(GL_VERTEX_ARRAY_BINDING);
    arrayBuffer_ = Integer(GL_ARRAY_BUFFER_BINDING);
    packBuffer_ = Integer(GL_PIXEL_PACK_BUFFER_BINDING);
    unpackBuffer_ = Integer(GL_PIXEL_UNPACK_BUFFER_BINDING);
    renderbuffer_ = Integer(GL_RENDERBUFFER_BINDING);
    drawFramebuffer_ = Integer(GL_DRAW_FRAMEBUFFER_BINDING);
    readFramebuffer_ = Integer(GL_READ_FRAMEBUFFER_BINDING);
    // Must be read before the loop below, which changes the active unit.
    activeTexture_ = Integer(GL_ACTIVE_TEXTURE);
    for (int unit = 0; unit < kUnits; ++unit) {
        // Texture binding queries answer for the active unit only, so each unit is selected before
        // its two bindings are read.
        glActiveTexture(GL_TEXTURE0 + unit);
        textures2D_[unit] = Integer(GL_TEXTURE_BINDING_2D);
        textureArrays_[unit] = Integer(GL_TEXTURE_BINDING_2D_ARRAY);
    }
    // Passes start with unit 0 active, whatever unit the host had selected.
    glActiveTexture(GL_TEXTURE0);
    // Viewport() returns this copy, so the host's viewport stays readable after a pass has set its
    // own.
    glGetIntegerv(GL_VIEWPORT, viewport_);
    glGetIntegerv(GL_SCISSOR_BOX, scissorBox_);
    // The depth function and depth mask are saved but not changed here; a pass may set them and
    // the host still gets its own back. The same holds for the point-size switch below.
    depthFunc_ = Integer(GL_DEPTH_FUNC);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask_);
    glGetBooleanv(GL_COLOR_WRITEMASK, colorMask_);
    static_assert(sizeof(kPixelStoreDefaults) / sizeof(kPixelStoreDefaults[0]) == kPixelStoreCount,
                  "one saved value per pixel-store parameter");
    for (int i = 0; i < kPixelStoreCount; ++i) pixelStores_[i] = Integer(kPixelStoreDefaults[i].name);
    blend_ = glIsEnabled(GL_BLEND);
    depthTest_ = glIsEnabled(GL_DEPTH_TEST);
    stencilTest_ = glIsEnabled(GL_STENCIL_TEST);
    scissorTest_ = glIsEnabled(GL_SCISSOR_TEST);
    cullFace_ = glIsEnabled(GL_CULL_FACE);
    framebufferSrgb_ = glIsEnabled(GL_FRAMEBUFFER_SRGB);
    programPointSize_ = glIsEnabled(GL_PROGRAM_POINT_SIZE);
    clip0_ = glIsEnabled(GL_CLIP_DISTANCE0);
    clip1_ = glIsEnabled(GL_CLIP_DISTANCE1);

    // Every pass replaces its pixels with the values it computes.
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_CLIP_DISTANCE0);
    glDisable(GL_CLIP_DISTANCE1);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // With a pixel buffer bound, GL takes the pointer of an upload or read-back as an offset into
    // that buffer, not as a memory address.
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    // A host's row length of 1920 would make a 256-pixel-wide upload step 1920 pixels per row. The
    // default alignment of 4 still pads rows: three one-byte texels take 4 bytes.
    for (const PixelStore& store : kPixelStoreDefaults) glPixelStorei(store.name, store.initial);
    // The effect writes the picture's stored values: an sRGB framebuffer of
    // the host's gets back the bytes its texture held, not an encoding of them.
    glDisable(GL_FRAMEBUFFER_SRGB);
}

ScopedHostGLState::~ScopedHostGLState() {
    SetEnabled(GL_BLEND, blend_);
    SetEnabled(GL_DEPTH_TEST, depthTest_);
    SetEnabled(GL_STENCIL_TEST, stencilTest_);
    SetEnabled(GL_SCISSOR_TEST, scissorTest_);
    SetEnabled(GL_CULL_FACE, cullFace_);
    SetEnabled(GL_FRAMEBUFFER_SRGB, framebufferSrgb_);
    SetEnabled(GL_PROGRAM_POINT_SIZE, programPointSize_);
    SetEnabled(GL_CLIP_DISTANCE0, clip0_);
    SetEnabled(GL_CLIP_DISTANCE1, clip1_);
    glColorMask(colorMask_[0], colorMask_[1], colorMask_[2], colorMask_[3]);
    glDepthFunc(static_cast<GLenum>(depthFunc_));
    glDepthMask(depthMask_);
    // Uses the same index as the save, so each value returns to the parameter it was read from.
    for (int i = 0; i < kPixelStoreCount; ++i) glPixelStorei(kPixelStoreDefaults[i].name, pixelStores_[i]);
    glScissor(scissorBox_[0], scissorBox_[1], scissorBox_[2], scissorBox_[3]);
    glViewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
    for (int unit = 0; unit < kUnits; ++unit) {
        // Bindings go to the active unit, so this loop moves it through all units and the host's
        // own active unit can only be set afterwards.
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(textures2D_[unit]));
        glBindTexture(GL_TEXTURE_2D_ARRAY, static_cast<GLuint>(textureArrays_[unit]));
    }
    glActiveTexture(static_cast<GLenum>(activeTexture_));
    // Draw and read are bound separately, since binding GL_FRAMEBUFFER would set both to one
    // object and lose a host's split pair.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawFramebuffer_));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFramebuffer_));
    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(renderbuffer_));
    glBindBuffer(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(packBuffer_));
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, static_cast<GLuint>(unpackBuffer_));
    // Brings the host's index buffer back as well, because that binding belongs to the vertex
    // array. GL_ARRAY_BUFFER does not, so it needs its own restore.
    glBindVertexArray(static_cast<GLuint>(vertexArray_));
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(arrayBuffer_));
    glUseProgram(static_cast<GLuint>(program_));
}
