// The parameter values as the lower layers take them: each layer gets its own
// settings record, derived here from the stored values once per frame. This
// is the one place that reads the stored values by index.
#pragma once
#include <cstdint>

#include "beauty/beauty_settings.h"
#include "beauty/shape_settings.h"
#include "face/face_settings.h"

// Everything one frame needs from the parameters.
struct FrameSettings {
    int32_t faceSlots = 1;  // "Max Face Number" + 1, 1 to 8
    // The face AI's settings; the frame rate and the sharing fields are the
    // frame driver's to fill.
    FaceSettings face;
    BeautySettings beauty;
    ShapeSettings shape;
    int32_t headWay = 0;    // "Head Way", quarter turns
    bool allSkin = false;   // "All Skin" on
    bool bodySkin = false;  // "All Skin" on and some skin treatment asked for
    bool matte = false;     // "Alpha" is "Person": the person matte goes into the output's alpha
    bool showMesh = false;  // "Show Face Mesh"
};

// The stored values of a new instance (the table's defaults), for those that
// drive the layers without a plugin instance.
void DefaultParameterValues(float* values);

// From the 40 stored parameter values, in index order.
FrameSettings DeriveFrameSettings(const float* values);
FaceSettings DeriveFaceSettings(const float* values);
BeautySettings DeriveBeautySettings(const float* values);
ShapeSettings DeriveShapeSettings(const float* values);

// Hashes, continued from seed, of the values that decide whether one copy may
// use another's face AI (face), body mask (body) or whole result (all).
struct SettingsHashes {
    uint64_t face = 0;
    uint64_t body = 0;
    uint64_t all = 0;
};
SettingsHashes HashSettings(uint64_t seed, const float* values);
