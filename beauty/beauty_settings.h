// The parameter values as the beauty passes use them, derived once per frame.
#pragma once
#include <cstdint>

#include "beauty/makeup_mix.h"

struct BeautySettings {
    int32_t smoothModel = 0;  // 0 "Clear Smooth", 1 "Heavy Smooth", 2 "Fine Smooth", 3 "Balance Smooth"
    float blur = 0.55f;       // "Blur"
    float sigma = 0.f;        // guided-filter radius, eye distances
    float eps = 0.f;          // guided-filter tolerance
    float texKeep = 0.f;      // "TexKeep"
    float sharpen = 0.f;      // "Sharpen"
    float color = 0.f;        // "ColorL"
    float red = 0.f;          // "RedL"
    float threed = 0.f;       // "Threed"
    float eyeBright = 0.f;    // "EyeBright"
    float tooth = 0.f;        // "Tooth"
    float pouch = 0.f;        // "Pouch"
    float naso = 0.f;         // "Naso"
    float stab = 0.f;         // "Stab" of the tile denoise
    float keep = 0.f;         // "Keep" of the guided-filter averaging
    int32_t showMesh = 0;     // "ShowMesh"
    MakeupMix makeup;         // the "Mk..." uniforms
};
