// The built-in makeup data: the look and lip colour tables, and the makeup
// masks in the canonical face texture space (the mask array's makeup layer
// and the finer makeup texture).
#pragma once
#include <cstdint>

constexpr int32_t kMakeupLookCount = 7;  // "Makeup Look" options
constexpr int32_t kLipColourCount = 6;   // "Lip Color" options

// The shares of a look row (0..1), in table order.
enum LookShare : int32_t {
    kShareFoundation = 0, kShareLipstick, kShareLipGradient, kShareBlush, kShareEyeshadow, kShareLowerLash,
    kShareBrow, kShareEyeliner, kShareContour, kLookShareCount
};
// The RGB colours of a look row (0..1), in table order.
enum LookColour : int32_t {
    kColourShade = 0, kColourLip, kColourBlush, kColourEyeshadow, kColourBrow, kLookColourCount
};

struct MakeupLook {
    float share[kLookShareCount];
    float colour[kLookColourCount][3];
};
static_assert(sizeof(MakeupLook) == 24 * sizeof(float), "a look row is 24 floats");

// Each answers nullptr when the row is out of range or the data is malformed.
const MakeupLook* MakeupLookRow(int row);
const float* LipColourRow(int row);  // RGB
// The mask array's makeup layer (blush, eyeshadow, lower lash line):
// kMaskSize^2 RGBA8 texels, row 0 at v = 0.
const unsigned char* MakeupMaskLayer();
// The makeup texture (lips, eyeliner, brows, lip gradient):
// kMakeupTextureSize^2 RGBA8 texels, row 0 at v = 0.
const unsigned char* MakeupTexturePixels();
