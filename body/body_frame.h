// What the whole-body skin module works with in one frame.
#pragma once
#include <cstdint>

struct BodyFrame {
    uint32_t host = 0;              // the host picture, premultiplied
    float maxUV[2] = {1.f, 1.f};
    float imgSize[2] = {0.f, 0.f};
    uint32_t box = 0;               // content box "Content": (x0, y0, x1, y1) of the visible picture
    uint32_t faceTable = 0;         // current "FaceT"
    uint32_t skinTable = 0;         // current "SkinT"; 0 while no skin model exists
    uint32_t repeat = 0;            // the repeated-picture texel, bound as "Dup"
    int32_t headWay = 0;            // the picture's up direction in quarter turns
    float sigma = 0.f;              // smoothing radius, eye distances
    float eps = 0.f;                // guided-filter regularisation
    bool reset = false;             // the frame restarts the temporal state
    int32_t faces = 1;              // face slots
    float fps = 60.f;               // smoothed host frame rate
    bool still = false;             // the picture has been still for a while
    bool skin = true;               // body skin smoothing wants its statistics
    bool matte = false;             // the person matte is wanted
};
