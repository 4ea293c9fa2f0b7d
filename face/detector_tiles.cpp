#include "face/detector_tiles.h"

#include <algorithm>
#include <cmath>

namespace {
int32_t CountAlong(double extent, double side) {
    return static_cast<int32_t>(std::ceil((extent - side) / (0.75 * side) - 0.001)) + 1;
}
}  // namespace

double DetectorGridSide(double L, double S) {
    const double zoomed = L < 1.3 * S ? 0.6 * L : S;
    if (0.5 * zoomed >= 600.0) return 0.5 * zoomed;
    // Below 4K the half-size grid is off; without a finer grid, faces under
    // about 130 pixels in an HD picture are a few detector pixels wide and
    // never found.
    if (zoomed / 3.0 >= 240.0) return zoomed / 3.0;
    return 0.0;
}

int32_t DetectorTileCount(int32_t width, int32_t height, bool smallFaces) {
    if (!smallFaces || width < 1 || height < 1) return 1;
    const double L = std::max(width, height), S = std::min(width, height);
    const bool squarish = L < 1.3 * S;
    int32_t tiles = squarish ? 4 : CountAlong(L, S) + 1;
    const double side = DetectorGridSide(L, S);
    if (side > 0.0) tiles += CountAlong(width, side) * CountAlong(height, side);
    return tiles;
}

int32_t DetectorRounds(int32_t tiles, int32_t rows) {
    if (tiles <= 1 || rows <= 1) return 1;
    return std::max(1, (rows + tiles - 3) / (rows - 1));
}
