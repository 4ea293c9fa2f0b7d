// How many detector tiles a picture needs and how the driver walks through
// them; the tile squares themselves are computed on the GPU (tile_layout.glsl)
// from the content box, with the same counts for a fully visible picture.
#pragma once
#include <cstdint>

// Side of the grid squares searched after the zoomed tiles, for a content box
// with long side L and short side S (0: no grid). The zoomed tile side is S,
// or 0.6 L for a squarish box; the grid uses half of it from 4K sizes up,
// else a third of it down to 240-pixel squares. Mirrors GridSide in
// tile_layout.glsl.
double DetectorGridSide(double L, double S);

// 1 with "Face Size" Large; otherwise the whole picture plus zoomed squares
// along the long axis (three for a squarish picture) plus a grid of smaller
// squares with 25 % overlap.
int32_t DetectorTileCount(int32_t width, int32_t height, bool smallFaces);

// Detector runs that cover all tiles - 1 zoomed tiles with rows - 1 per run
// (row 0 always shows the whole picture); 1 for a single tile.
int32_t DetectorRounds(int32_t tiles, int32_t rows);
