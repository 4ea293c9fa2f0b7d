// The per-texel face passes (tile denoise, guided-filter statistics and
// blurs) draw their program only on the cells of each face tile in a face
// pixel's reach; the rest of the target keeps the values the pass gives a
// texel out of reach, cleared in beforehand. Their programs are built with
// ReachCellsVertexSource(), and their fragment stages still write those
// values out of reach themselves, so a context that draws the cells as
// strips gets the same texels.
#pragma once
#include <cstdint>
#include <string>

#include "gpu/pass.h"
#include "gpu/screen_quad.h"

const ShaderSource& ReachCellsVertexSource();

// With the pass begun on its target without the clear, its viewport
// cellSide texels a reach cell over `faces` slots, and the pass's "Reach"
// sampler bound: clears colour attachment k of the whole target to
// outOfReach[k], then draws the pass's program on the reach cells. (The whole
// target, also for a work target whose other slots nothing reads: a clear
// cut down to the slots drawn is drawn like a pass by a rasteriser that
// clears whole targets at no cost, and costs more than clearing them all.)
void DrawOnReachCells(const Pass& pass, int32_t faces, int32_t cellSide, const float (*outOfReach)[4],
                      int32_t attachments, const ScreenQuad& quad);
