// Drawing step shared by the per-slot table passes: the program, its input
// textures and uniforms are set by the caller; this raises the pass counter,
// binds the target, limits the viewport to the slots processed this frame,
// clears every attachment and draws the quad.
#pragma once
#include <cstdint>

#include "gpu/render_target.h"

class ScreenQuad;

// rows is clamped to 1..target height; the caller restores the framebuffer
// binding and viewport after its sequence of passes.
void DrawRowPass(const RenderTarget& target, int32_t columns, int32_t rows, const ScreenQuad& quad);

// Binds texture i of the list to unit i (a 0 entry unbinds the unit) and
// leaves unit 0 active.
void BindTextureUnits(const uint32_t* textures, int32_t count);
