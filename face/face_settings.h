// The per-frame record the frame driver hands to the face AI.
#pragma once
#include <cstdint>

struct FaceSettings {
    int32_t maxFaces = 1;        // "Max Face Number" + 1; the tracker clamps it to 1..8
    uint8_t smallFaces = 0;      // "Face Size" is Small: search zoomed tiles as well
    int32_t searchInterval = 1;  // 3 with "All Skin" on, else 1; matters above 4 tiles
    int32_t headWay = 0;         // "Head Way": 0 up, 1 left, 2 down, 3 right
    float fps = 60.f;            // smoothed host frame rate
    float smoothing = 0.25f;     // 0.25 + 0.75 * "Anti-Flicker" / 100
    uint8_t gpuShared = 0;       // two or more instances with faces share the GPU
    int32_t instanceSlot = 0;    // this instance's small slot number
};
