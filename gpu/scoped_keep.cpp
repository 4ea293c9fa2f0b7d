/*
 * Saves chosen parts of the GL state on construction and writes them back on destruction, so code
 * in between can change them freely. The keep flags decide which members are filled, and the
 * destructor tests the same flags, so unrequested state is neither read nor restored. Two tables
 * drive the switches and pixel-store values, pairing each entry with a saved slot by index.
 * Optional pass defaults are applied last, once the caller's values are stored. Nested scopes
 * unwind in reverse order, each returning to the state it found.
 */
#include "gpu/scoped_keep.h"

namespace {

GLint Integer(GLenum name) {
    // A failing query leaves the variable untouched, so the answer is then 0.
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

// The capabilities kKeepSwitches keeps; every one of them but the program
// point size is off while passes run.
struct Switch {
    GLenum capability;
    bool offForPasses;
};
// An entry's position is also its slot in switches_, used alike for saving and restoring. An entry
// marked false is saved and restored but left alone by SetPassDefaults.
constexpr Switch kSwitches[] = {
    {GL_BLEND, true},        {GL_DEPTH_TEST, true},       {GL_STENCIL_TEST, true},
    {GL_SCISSOR_TEST, true}, {GL_CULL_FACE, true},        {GL_FRAMEBUFFER_SRGB, true},
    {GL_CLIP_DISTANCE0, true}, {GL_CLIP_DISTANCE1, true}, {GL_PROGRAM_POINT_SIZE, false},
};
static_assert(sizeof(kSwitches) / sizeof(kSwitches[0]) == ScopedKeep::kSwitchCount, "one saved value per switch");

// Pixel-store parameters with their GL defaults.
struct PixelStore {
    GLenum name;
    GLint initial;
};
// Serves both purposes: the names are saved and restored by index, and the initial values are what
// SetPassDefaults writes.
constexpr PixelStore kPixelStores[] = {
    {GL_PACK_ALIGNMENT, 4},     {GL_PACK_ROW_LENGTH, 0},     {GL_PACK_SKIP_PIXELS, 0},
    {GL_PACK_SKIP_ROWS, 0},     {GL_UNPACK_ALIGNMENT, 4},    {GL_UNPACK_ROW_LENGTH, 0},
    {GL_UNPACK_SKIP_PIXELS, 0}, {GL_UNPACK_SKIP_ROWS, 0},    {GL_UNPACK_IMAGE_HEIGHT, 0},
    {GL_UNPACK_SKIP_IMAGES, 0},
};
static_assert(sizeof(kPixelStores) / sizeof(kPixelStores[0]) == ScopedKeep::kPixelStoreCount,
              "one saved value per pixel-store parameter");

void SetEnabled(GLenum capability, GLboolean on) {
    if (on) glEnable(capability);
    else glDisable(capability);
}

// Undoes nothing itself: the destructor restores these settings only where the matching keep flags
// are given along with kSetPassDefaults.
void SetPassDefaults() {
    // Every pass replaces its pixels with the values it computes; the effect
    // writes the picture's stored values, so an sRGB framebuffer of the host's
    // gets back the bytes its texture held, not an encoding of them.
    for (const Switch& s : kSwitches)
        if (s.offForPasses) glDisable(s.capability);
    // A channel masked off would keep its old contents through both draws and clears.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // While a pixel buffer is bound, pointers given to pixel transfers are read as offsets into
    // it, so client memory needs both unbound.
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    // A leftover row length or skip would shift the rows of later transfers.
    for (const PixelStore& store : kPixelStores) glPixelStorei(store.name, store.initial);
}

}  // namespace

ScopedKeep::ScopedKeep(uint32_t keep) : keep_(keep) {
    if (keep_ & kKeepDrawFramebuffer) draw_ = Integer(GL_DRAW_FRAMEBUFFER_BINDING);
    if (keep_ & kKeepReadFramebuffer) read_ = Integer(GL_READ_FRAMEBUFFER_BINDING);
    if (keep_ & kKeepViewport) glGetIntegerv(GL_VIEWPORT, viewport_);
    if (keep_ & kKeepPackBuffer) pack_ = Integer(GL_PIXEL_PACK_BUFFER_BINDING);
    if (keep_ & kKeepUnpackBuffer) unpack_ = Integer(GL_PIXEL_UNPACK_BUFFER_BINDING);
    if (keep_ & kKeepRenderbuffer) renderbuffer_ = Integer(GL_RENDERBUFFER_BINDING);
    if (keep_ & kKeepProgram) program_ = Integer(GL_CURRENT_PROGRAM);
    if (keep_ & kKeepVertexArray) vertexArray_ = Integer(GL_VERTEX_ARRAY_BINDING);
    if (keep_ & kKeepArrayBuffer) arrayBuffer_ = Integer(GL_ARRAY_BUFFER_BINDING);
    if (keep_ & kKeepAllUnits) {
        // Read before the loop below, which changes the active unit.
        activeUnit_ = Integer(GL_ACTIVE_TEXTURE);
        if (keep_ & (kKeepTexture2D | kKeepTexture2DArray)) {
            for (int unit = 0; unit < kKeepUnits; ++unit) {
                glActiveTexture(GL_TEXTURE0 + unit);
                if (keep_ & kKeepTexture2D) textures2D_[unit] = Integer(GL_TEXTURE_BINDING_2D);
                if (keep_ & kKeepTexture2DArray) textureArrays_[unit] = Integer(GL_TEXTURE_BINDING_2D_ARRAY);
            }
            // Code in the scope starts on unit 0 whichever unit the caller had active.
            glActiveTexture(GL_TEXTURE0);
        }
    } else {
        // Slot 0 holds the binding of whichever unit is active now, and that unit's number is not
        // stored. The scope must end with the same unit active, or the destructor binds the
        // texture to another one.
        if (keep_ & kKeepTexture2D) textures2D_[0] = Integer(GL_TEXTURE_BINDING_2D);
        if (keep_ & kKeepTexture2DArray) textureArrays_[0] = Integer(GL_TEXTURE_BINDING_2D_ARRAY);
    }
    if (keep_ & kKeepScissorBox) glGetIntegerv(GL_SCISSOR_BOX, scissorBox_);
    if (keep_ & kKeepSwitches)
        for (int i = 0; i < kSwitchCount; ++i) switches_[i] = glIsEnabled(kSwitches[i].capability);
    if (keep_ & kKeepMasks) {
        glGetBooleanv(GL_COLOR_WRITEMASK, colorMask_);
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask_);
        // The depth comparison travels with the write masks, which is why ScopedDepthWrite needs
        // only kKeepMasks.
        depthFunc_ = Integer(GL_DEPTH_FUNC);
    }
    if (keep_ & kKeepPixelStore)
        for (int i = 0; i < kPixelStoreCount; ++i) pixelStores_[i] = Integer(kPixelStores[i].name);
    // Has to come last; any earlier, the defaults would be saved in place of the caller's values.
    if (keep_ & kSetPassDefaults) SetPassDefaults();
}

// Each block writes back what the constructor stored under the same flag, so a flag added to one
// needs its counterpart in the other.
ScopedKeep::~ScopedKeep() {
    if (keep_ & kKeepSwitches)
        for (int i = 0; i < kSwitchCount; ++i) SetEnabled(kSwitches[i].capability, switches_[i]);
    if (keep_ & kKeepMasks) {
        glColorMask(colorMask_[0], colorMask_[1], colorMask_[2], colorMask_[3]);
        glDepthFunc(static_cast<GLenum>(depthFunc_));
        glDepthMask(depthMask_);
    }
    if (keep_ & kKeepPixelStore)
        for (int i = 0; i < kPixelStoreCount; ++i) glPixelStorei(kPixelStores[i].name, pixelStores_[i]);
    if (keep_ & kKeepScissorBox) glScissor(scissorBox_[0], scissorBox_[1], scissorBox_[2], scissorBox_[3]);
    if (keep_ & kKeepViewport) glViewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
    if (keep_ & kKeepAllUnits) {
        if (keep_ & (kKeepTexture2D | kKeepTexture2DArray)) {
            for (int unit = 0; unit < kKeepUnits; ++unit) {
                glActiveTexture(GL_TEXTURE0 + unit);
                if (keep_ & kKeepTexture2D) glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(textures2D_[unit]));
                if (keep_ & kKeepTexture2DArray)
                    glBindTexture(GL_TEXTURE_2D_ARRAY, static_cast<GLuint>(textureArrays_[unit]));
            }
        }
        // Follows the loop because restoring the textures moves the active unit; with only
        // kKeepAllUnits set, this is all that is restored for textures.
        glActiveTexture(static_cast<GLenum>(activeUnit_));
    } else {
        if (keep_ & kKeepTexture2D) glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(textures2D_[0]));
        if (keep_ & kKeepTexture2DArray) glBindTexture(GL_TEXTURE_2D_ARRAY, static_cast<GLuint>(textureArrays_[0]));
    }
    // Draw and read bindings are restored separately, since binding GL_FRAMEBUFFER would force
    // both to the same one.
    if (keep_ & kKeepDrawFramebuffer) glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(draw_));
    if (keep_ & kKeepReadFramebuffer) glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read_));
    if (keep_ & kKeepRenderbuffer) glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(renderbuffer_));
    if (keep_ & kKeepPackBuffer) glBindBuffer(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(pack_));
    if (keep_ & kKeepUnpackBuffer) glBindBuffer(GL_PIXEL_UNPACK_BUFFER, static_cast<GLuint>(unpack_));
    if (keep_ & kKeepVertexArray) glBindVertexArray(static_cast<GLuint>(vertexArray_));
    // The array buffer binding is not part of a vertex array object, so the bind above does not
    // alter it and it needs its own restore.
    if (keep_ & kKeepArrayBuffer) glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(arrayBuffer_));
    if (keep_ & kKeepProgram) glUseProgram(static_cast<GLuint>(program_));
}
