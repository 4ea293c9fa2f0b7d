// Drawing step shared by the per-slot table passes: the viewport covers the
// table's columns and only the slots processed this frame.
#pragma once
#include <cstdint>

#include "gpu/pass.h"

class ScreenQuad;

// rows is clamped to 1..target height; the caller restores the framebuffer
// binding and viewport after its sequence of passes.
void DrawRowPass(const Pass& pass, const RenderTarget& target, int32_t columns, int32_t rows, const ScreenQuad& quad);
