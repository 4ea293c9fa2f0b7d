// The sixteen face-shape controls as the warp uses them, derived once per frame.
#pragma once
#include <cstdint>

constexpr int32_t kShapeControls = 16;

struct ShapeSettings {
    // "S": "Cheek Thinning", "Eye Enlarging", "Eye Circle", "Chin", "Forehead",
    // "Nose", "Mouth", "Lip Thick", "CheekV", "Cheek Narrow", "Cheek Short",
    // "Cheek Small", "Cheekbones", "Philtrum", "Smile", "Jaw", each / 100.
    float s[kShapeControls] = {};
    // "UseWarp": 1 when any control is more than 0.01 away from 0.
    int32_t useWarp = 0;
};
