// How many detector tiles a picture needs and how the driver walks through
// them; the tile squares themselves are computed on the GPU (tile_layout.glsl)
// from the content box, with the same counts for a fully visible picture.
#pragma once
#include <cstdint>

// 1 with "Face Size" Large; otherwise the whole picture plus zoomed squares
// along the long axis (three for a squarish picture) plus, for large pictures,
// a grid of half-size squares.
int32_t DetectorTileCount(int32_t width, int32_t height, bool smallFaces);

// Detector runs that cover all tiles - 1 zoomed tiles with rows - 1 per run
// (row 0 always shows the whole picture); 1 for a single tile.
int32_t DetectorRounds(int32_t tiles, int32_t rows);
