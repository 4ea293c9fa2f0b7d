// The MediaPipe 468-point canonical face in our convention (centimetres, x right,
// y down, z away from the viewer; texture v upwards from the chin), read from the
// built-in data/canonical_face.bin (see tools/convert_canonical_face.py), and the
// constants the face passes derive from it.
#pragma once
#include <cstdint>

struct CanonVec3 {
    float x, y, z;
};

class CanonicalFace {
public:
    static constexpr int32_t kPoints = 468;
    static constexpr int32_t kTriangles = 898;

    // The one parsed copy; Valid() is false when the built-in data is malformed.
    static const CanonicalFace& Get();

    bool Valid() const { return valid_; }
    const CanonVec3& Point(int32_t i) const { return points_[i]; }
    float U(int32_t i) const { return uv_[i][0]; }
    float V(int32_t i) const { return uv_[i][1]; }

    // Derived constants ("CanonMean", "CanonVar", "CanonEye", "CanonFaceH",
    // "CanonEyes", "CanonTile", "SigCX").
    CanonVec3 mean{0, 0, 0};     // mean of the 468 points
    float variance = 0.f;        // sum of squared distances to the mean
    float eyeDistance = 0.f;     // |p33 - p263|
    float faceHeight = 0.f;      // |p10 - p152|
    CanonVec3 eyeCentre{0, 0, 0};  // midpoint of 33 and 263
    CanonVec3 tileCentre{0, 0, 0}; // 55 % of the way from 168 to 152
    float patternX[24] = {};     // x of each appearance-pattern point

    // The address that keys the shared "Canon" texture.
    static const void* TextureKey();

private:
    CanonicalFace();
    bool valid_ = false;
    CanonVec3 points_[kPoints];
    float uv_[kPoints][2];
};

// "Canon": 468 x 1 RGBA32F, texel i = (x, y, z, 0), shared per GL context.
// Acquire answers 0 on failure; every successful Acquire needs one Release.
uint32_t AcquireCanonTexture();
void ReleaseCanonTexture();
