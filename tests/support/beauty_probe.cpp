/*
 * Looks up, for a picture pixel, what the raster of one face slot holds there. The constructor
 * copies the raster to memory once, so later lookups need no GL and do not see later frames. Both
 * lookups go through TilePoint, which must get the same tile that the raster was drawn with.
 */
#include "tests/support/beauty_probe.h"

#include <algorithm>
#include <cmath>

#include "beauty/region_masks.h"
#include "tests/support/beauty_faces.h"
#include "tests/support/gl_test.h"

RegionProbe::RegionProbe(const FaceSlotTargets& targets, int slot, const float tile[4]) : slot_(slot) {
    std::copy_n(tile, 4, tile_);
    // The slots lie one above the other, each kTileRes rows high, so the whole atlas is read and
    // slot_ selects the part.
    ras0_ = ReadTextureRGBA(targets.raster.Texture(0), kTileRes, kTileRes * targets.rows);
}

// Turns the pixel back by the tile's angle and scales it so that the tile spans 0 to 1. With
// centre x 100, side 200 and angle 0, x = 150 gives 0.75.
bool RegionProbe::TilePoint(float x, float y, float& tx, float& ty) const {
    const float c = std::cos(-tile_[3]), s = std::sin(-tile_[3]);
    const float dx = x - tile_[0], dy = y - tile_[1];
    tx = (c * dx - s * dy) / tile_[2] + 0.5f;
    ty = (s * dx + c * dy) / tile_[2] + 0.5f;
    return tx >= 0.f && ty >= 0.f && tx <= 1.f && ty <= 1.f;
}

PixelRegion RegionProbe::At(float x, float y) const {
    PixelRegion r;
    float tx, ty;
    if (!TilePoint(x, y, tx, ty)) return r;
    // A coordinate of exactly 1 is still inside the tile and would index one texel too far.
    const int i = std::min(int(tx * kTileRes), kTileRes - 1);
    const int j = std::min(int(ty * kTileRes), kTileRes - 1) + slot_ * kTileRes;
    const float* texel = &ras0_[4 * (size_t(j) * kTileRes + i)];
    r.near = texel[2];
    r.region = texel[3];
    // Off the face there is no usable mask coordinate, so the masks stay 0.
    if (r.near <= 0.f) return r;
    const int mu = std::clamp(int(texel[0] * kMaskSize), 0, kMaskSize - 1);
    const int mv = std::clamp(int(texel[1] * kMaskSize), 0, kMaskSize - 1);
    for (int c = 0; c < 4; ++c) {
        r.mask0[c] = RegionMaskLayer(0)[4 * (mv * kMaskSize + mu) + c] / 255.f;
        r.mask1[c] = RegionMaskLayer(1)[4 * (mv * kMaskSize + mu) + c] / 255.f;
    }
    return r;
}

float RegionProbe::NearAround(float x, float y) const {
    float tx, ty;
    if (!TilePoint(x, y, tx, ty)) return 0.f;
    float best = 0.f;
    // i0 and j0 are the lower texel of the pair that a bilinear lookup mixes. The loops take one
    // more texel on each side, 4 x 4 in all, so the result is an upper bound.
    const int i0 = int(std::floor(tx * kTileRes - 0.5f)), j0 = int(std::floor(ty * kTileRes - 0.5f));
    for (int j = j0 - 1; j <= j0 + 2; ++j)
        for (int i = i0 - 1; i <= i0 + 2; ++i) {
            // Clamped before the slot offset is added, so the search does not run into a
            // neighbouring slot's tile.
            const int ci = std::clamp(i, 0, kTileRes - 1), cj = std::clamp(j, 0, kTileRes - 1) + slot_ * kTileRes;
            best = std::max(best, ras0_[4 * (size_t(cj) * kTileRes + ci) + 2]);
        }
    return best;
}
