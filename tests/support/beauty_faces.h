// Tracked faces made by hand for the beauty tests, in place of the face AI:
// the canonical face fitted onto a photo's face by a few anchor points, and the
// face and landmark tables the tracker would write for it.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "beauty/beauty_frame.h"

// FloatImage points (pixels, origin top-left) of landmarks 33, 263 (outer eye
// corners), 1 (nose tip), 61, 291 (mouth corners) and 152 (chin).
struct FaceAnchors {
    float points[6][2];
    float mouthOpen = 0.f;  // pixels the lower lip is moved down by
};

struct FaceLandmarks {
    std::array<std::array<float, 3>, 468> xyz;
};

// A least-squares affine fit of the canonical face's x, y onto the anchors;
// z follows the fit's scale.
FaceLandmarks FitFace(const FaceAnchors& anchors);
// The same face moved by (dx, dy) pixels and scaled by s about its anchors' mean.
FaceLandmarks MoveFace(const FaceLandmarks& face, float dx, float dy, float s = 1.f);

// The face's tile (cx, cy, side, angle) as the tracker gives it without a head
// pose: 55 % of the way from the brow point to the chin, 2.5 face heights wide.
void FaceTile(const FaceLandmarks& face, float tile[4]);

struct FaceState {
    bool active = true;
    bool isNew = false;
    float age = 30.f;
    float speed = 0.f;    // eye distances per frame
    float opacity = 1.f;
    float trust = 1.f;
    bool repeat = false;  // the camera picture repeats the previous one
    const float* tile = nullptr;  // a tile of its own instead of the one the landmarks give
};

// The face table and landmark table in two copies, as the tracker keeps them.
class FaceTableTextures {
public:
    bool Create();
    void Release();
    void Set(int slot, const FaceLandmarks& face, const FaceState& state);
    void Clear(int slot);
    // Makes the current rows the previous frame's and uploads the new ones.
    void NextFrame();
    BeautyFaces Faces(int rows) const;

private:
    std::vector<float> face_ = std::vector<float>(14 * 8 * 4, 0.f);
    std::vector<float> landmarks_ = std::vector<float>(468 * 8 * 4, 0.f);
    std::vector<float> facePrevious_ = std::vector<float>(14 * 8 * 4, 0.f);
    std::vector<float> landmarksPrevious_ = std::vector<float>(468 * 8 * 4, 0.f);
    uint32_t textures_[4] = {0, 0, 0, 0};  // face, landmarks, previous face, previous landmarks
};

// The astronaut photo's face (tests/data/astronaut.png, 512 x 512).
FaceAnchors AstronautAnchors();
