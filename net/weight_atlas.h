// The texture that holds a network's packed half-float parameters: an RGBA16F
// texture 1024 texels wide, uploaded once per GL context straight from the
// converted blob and shared by every net that uses that blob.
#pragma once
#include <cstdint>

// What the atlas creator needs: the blob and its height in 1024-texel rows.
struct WeightAtlasSource {
    const uint8_t* blob;
    int32_t rows;
};

// TextureCreator for AcquireShared; argument is a WeightAtlasSource. Returns 0
// when there is nothing to upload or no texture can be made.
uint32_t CreateWeightAtlas(const void* argument);

// Texels per atlas row; texel i sits at column i & 1023, row i >> 10.
constexpr int32_t kWeightAtlasWidth = 1024;
