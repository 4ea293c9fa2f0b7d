// The face-shape controls as the warp uses them, derived once per frame.
#pragma once
#include <cstdint>
#include <iterator>
#include <string>

#include "gpu/shader_source.h"

// The parameter each control is, in the order of the warp's "S" array. The
// warp field's shader knows each by a #define of its index made from the
// name ("Cheek Thinning" is S[S_CHEEK_THINNING]).
inline constexpr const char* kShapeControlNames[] = {
    "Cheek Thinning", "Eye Enlarging", "Eye Circle",  "Chin",         "Forehead",    "Nose",
    "Mouth",          "Lip Thick",     "CheekV",      "Cheek Narrow", "Cheek Short", "Cheek Small",
    "Cheekbones",     "Philtrum",      "Smile",       "Jaw",
};
constexpr int32_t kShapeControls = int32_t(std::size(kShapeControlNames));

struct ShapeSettings {
    // "S": each control's value / 100.
    float s[kShapeControls] = {};
    // "UseWarp": 1 when any control is more than 0.01 away from 0.
    int32_t useWarp = 0;
};

// "SHAPE_CONTROLS" and each control's "S_..." index, as a #define block.
ShaderSource ShapeControlDefines();
