// What the face region raster says about each picture pixel, read back after a
// frame: the canonical texture coordinate, near and region of the face point
// there, and the region mask values at it. Lets the tests pick the pixels of
// a region (skin sample areas, eyes, mouth) of a real photo's face.
#pragma once
#include <vector>

#include "beauty/face_slot_targets.h"

struct PixelRegion {
    float near = 0.f;     // 0 off the face, 1 on the mesh proper
    float region = 0.f;   // 1 face and ring, 2 open inner mouth
    float mask0[4] = {};  // skin, features, pouch, folds
    float mask1[4] = {};  // contour, highlight, skin sample, eyes
};

class RegionProbe {
public:
    // Reads the raster of `slot` from the targets; face tile (cx, cy, side, angle).
    RegionProbe(const FaceSlotTargets& targets, int slot, const float tile[4]);
    PixelRegion At(float x, float y) const;  // picture pixel centre
    // The largest near of the 2 x 2 raster texels a filtered lookup at (x, y) reads.
    float NearAround(float x, float y) const;

private:
    bool TilePoint(float x, float y, float& tx, float& ty) const;
    std::vector<float> ras0_;
    int slot_;
    float tile_[4];
};
