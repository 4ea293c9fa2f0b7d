// The makeup of a frame: a ready-made look scaled by its amount, mixed with the
// user's own sliders into the strengths and colours the composite paints with.
#pragma once
#include <cstdint>

// The eight makeup parameter values, each in its own range.
struct MakeupControls {
    float look = 0.f;        // "Makeup Look", option 0..6
    float amount = 70.f;     // "Makeup Amount", 0..100
    float foundation = 45.f; // "Foundation", 0..100
    float lipstick = 0.f;    // "Lipstick", 0..100
    float lipColour = 0.f;   // "Lip Color", option 0..5
    float blush = 0.f;       // "Blush", 0..100
    float eyeshadow = 0.f;   // "Eyeshadow", 0..100
    float eyebrow = 0.f;     // "Eyebrow", 0..100
};

// What the composite paints with; the comments name its uniforms.
struct MakeupMix {
    int32_t on = 0;                     // "MkOn": some strength is in use
    float foundation = 0.f;             // "MkFound"
    float lip = 0.f;                    // "MkLip"
    float lipGradient = 0.f;            // "MkLipGrad"
    float blush = 0.f;                  // "MkBlush"
    float shadow = 0.f;                 // "MkShadow"
    float lower = 0.f;                  // "MkLower"
    float brow = 0.f;                   // "MkBrow"
    float liner = 0.f;                  // "MkLiner"
    float shade[2] = {0.f, 0.f};        // "MkFoundN": the shade's (Cb, Cr) over its brightness
    float lipColour[3] = {0.f, 0.f, 0.f};   // "MkLipC"
    float blushTint[3] = {1.f, 1.f, 1.f};   // "MkBlushT": multiplicative tints that colour
    float shadowTint[3] = {1.f, 1.f, 1.f};  // "MkShadowT"  without a jump in brightness
    float browTint[3] = {1.f, 1.f, 1.f};    // "MkBrowT"
    float contour = 0.f;                // the look's share added to "Face Threed"
};

// Nothing is on when the built-in tables are missing.
MakeupMix MixMakeup(const MakeupControls& controls);
