// What the beauty passes of one frame work with.
#pragma once
#include <cstdint>

#include "beauty/beauty_settings.h"
#include "beauty/shape_settings.h"

// The face AI's results the beauty passes read, filled by the face tracker each
// frame (or by the lead's tracker when this instance follows another's).
struct BeautyFaces {
    uint32_t faceTable = 0;          // current "FaceT" (14 x 8)
    uint32_t facePrevious = 0;       // the previous frame's face table
    uint32_t landmarks = 0;          // current smoothed landmarks "Lm" (468 x 8)
    uint32_t landmarksPrevious = 0;  // the previous frame's
    uint32_t pose = 0;               // current head pose "Pose" (8 x 8)
    int32_t rows = 0;                // face rows the tracker reports this frame
    bool repeatPredicted = false;    // this frame is predicted to repeat an earlier picture
    bool detectionApplied = false;   // a detection was applied on this frame
};

struct BeautyFrame {
    uint32_t host = 0;               // the host picture, premultiplied
    float maxUV[2] = {1.f, 1.f};
    float imgSize[2] = {0.f, 0.f};
    float fps = 60.f;                // smoothed host frame rate
    int32_t facesToDraw = 0;         // slots 0 .. facesToDraw - 1 are drawn
    int32_t instanceSlot = 0;        // staggers the skin model updates between instances
    BeautyFaces faces;
    BeautySettings settings;
    ShapeSettings shape;
};
