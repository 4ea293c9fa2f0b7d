// Compares this instance's picture with the pictures of up to eight other
// instances on the same GL context: a leads table per frame (the face AI's
// grid pass against their grids), reduced to five texels and read back
// through a ring of three fenced buffers, a frame or more later.
#pragma once
#include <cstdint>

#include "gpu/screen_quad.h"
#include "gpu/render_target.h"
#include "gpu/shader_program.h"

class FaceTracker;
struct FrameInput;

constexpr int32_t kMatchTexels = 5;

// One finished comparison.
struct MatchReading {
    bool mapped = false;
    float texels[kMatchTexels][4] = {};
    uint32_t ids[8] = {};
    int32_t count = 0;
    bool followerCheck = false;  // made by a follower checking its lead
    bool faceMode = false;       // ... that uses the lead's face AI
    bool guard = false;          // ... without knowing the pictures identical

    float ChangedSamples() const { return texels[2][0]; }
    float LargestDifference(int32_t k) const { return texels[k / 4][k % 4]; }
    float ClearlyDiffering(int32_t k) const { return texels[3 + k / 4][k % 4]; }
};

struct MatchFlags {
    bool followerCheck = false;
    bool faceMode = false;
    bool guard = false;
};

class TwinMatch {
public:
    bool CreateProgram();
    void ReleaseProgram();
    // Targets, buffers and fences.
    void Release();

    // Draws the comparison with the grids of the listed instances and queues
    // its read-back when a ring slot is free. tracker draws the leads table.
    bool Compare(const FaceTracker& tracker, const FrameInput& input, const uint32_t* grids, const uint32_t* ids,
                 int32_t count, MatchFlags flags);
    // Finished read-backs, oldest first, up to three; stops at the first
    // that is not ready. Never waits.
    int32_t Collect(MatchReading out[3]);
    // This frame's comparison (for the same-frame guards), 0 before any.
    uint32_t ReductionTexture() const { return reduction_.Texture(); }

private:
    struct Slot {
        void* fence = nullptr;
        uint32_t ids[8] = {};
        int32_t count = 0;
        MatchFlags flags;
    };
    bool MakeResources();

    ShaderProgram program_;
    ScreenQuad quad_;
    RenderTarget grids_[2];
    RenderTarget reduction_;
    uint32_t buffers_[3] = {0, 0, 0};
    Slot slots_[3];
    int32_t ring_ = 0;
    int32_t lastGrid_ = 0;
};
