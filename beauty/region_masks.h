// The constant mask textures of the face, in the canonical face texture space
// and shared per GL context: the two region mask layers as plain textures
// ("Mask0", "Mask1"), those two plus the makeup layer as a three-layer array
// (MaskA) and the makeup texture (MakeupT).
#pragma once
#include <cstdint>

constexpr int32_t kMaskSize = 256;
constexpr int32_t kMakeupTextureSize = 512;

struct RegionMaskTextures {
    uint32_t mask0 = 0;
    uint32_t mask1 = 0;
    uint32_t maskArray = 0;
    uint32_t makeup = 0;

    // Takes one reference to each; false (after giving back what it took) when
    // any of them cannot be made.
    bool Acquire();
    void Release();
    bool Ready() const { return mask0 != 0 && mask1 != 0 && maskArray != 0 && makeup != 0; }
};

// The built-in region mask layer (0 or 1): kMaskSize^2 RGBA8 texels, row 0 at
// v = 0 (the chin side); nullptr when the data is malformed.
const unsigned char* RegionMaskLayer(int layer);
