// GL state kept for a scope: the kinds asked for are read on entry and put
// back on exit, whatever path leaves the scope. Passes and uploads keep the
// few bindings they change; a plugin call keeps kKeepHostState, everything a
// host holds, and sets up the state every pass expects (kSetPassDefaults).
#pragma once
#include <cstdint>

#include "gpu/gl.h"

enum KeepBits : uint32_t {
    kKeepDrawFramebuffer = 1u << 0,
    kKeepReadFramebuffer = 1u << 1,
    kKeepViewport = 1u << 2,
    kKeepPackBuffer = 1u << 3,
    kKeepTexture2D = 1u << 4,       // on the active unit, or every unit with kKeepAllUnits
    kKeepTexture2DArray = 1u << 5,  // on the active unit, or every unit with kKeepAllUnits
    kKeepRenderbuffer = 1u << 6,
    kKeepUnpackBuffer = 1u << 7,
    kKeepProgram = 1u << 8,
    kKeepVertexArray = 1u << 9,
    kKeepArrayBuffer = 1u << 10,
    // The texture kinds above on each of the first kKeepUnits units, and the
    // active unit selection.
    kKeepAllUnits = 1u << 11,
    kKeepScissorBox = 1u << 12,
    // Blending, depth, stencil, scissor test, culling, sRGB writes, program
    // point size and the two clip distances: on or off.
    kKeepSwitches = 1u << 13,
    // Colour and depth write masks and the depth function.
    kKeepMasks = 1u << 14,
    kKeepPixelStore = 1u << 15,
    // Not a kind of state: on entry, the state every pass expects. No
    // blending, depth, stencil, scissor, culling or clip distances, colour
    // writes to every channel, stored values written as they are (no sRGB
    // encoding on the way out), no pixel buffer bound and the pixel-store
    // defaults, so uploads and read-backs take their own memory as it is laid
    // out. Only together with the kinds it changes (kKeepHostState).
    kSetPassDefaults = 1u << 16,

    // What a sequence of passes changes: both framebuffers and the viewport.
    kKeepTarget = kKeepDrawFramebuffer | kKeepReadFramebuffer | kKeepViewport,
    // Everything the host holds when it calls the effect.
    kKeepHostState = kKeepTarget | kKeepPackBuffer | kKeepUnpackBuffer | kKeepTexture2D | kKeepTexture2DArray |
                     kKeepAllUnits | kKeepRenderbuffer | kKeepProgram | kKeepVertexArray | kKeepArrayBuffer |
                     kKeepScissorBox | kKeepSwitches | kKeepMasks | kKeepPixelStore | kSetPassDefaults,
};

// Units a pass may bind; the composite, the widest pass, uses 18.
constexpr int kKeepUnits = 24;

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

    static constexpr int kSwitchCount = 9;
    static constexpr int kPixelStoreCount = 10;

private:
    uint32_t keep_;
    GLint draw_ = 0;
    GLint read_ = 0;
    GLint viewport_[4] = {0, 0, 0, 0};
    GLint pack_ = 0;
    GLint unpack_ = 0;
    GLint renderbuffer_ = 0;
    GLint program_ = 0;
    GLint vertexArray_ = 0;
    GLint arrayBuffer_ = 0;
    GLint activeUnit_ = GL_TEXTURE0;
    // Index 0 is the active unit unless every unit is kept.
    GLint textures2D_[kKeepUnits] = {};
    GLint textureArrays_[kKeepUnits] = {};
    GLint scissorBox_[4] = {0, 0, 0, 0};
    GLboolean switches_[kSwitchCount] = {};
    GLboolean colorMask_[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    GLboolean depthMask_ = GL_TRUE;
    GLint depthFunc_ = GL_LESS;
    GLint pixelStores_[kPixelStoreCount] = {};
};
