// Whether any face slot was active in the frames whose region raster it
// watched: an any-samples-passed query around each raster draw (an active face
// always covers part of its tile, an empty slot draws nothing), its answer
// taken when the GPU has it, never waited for.
#pragma once
#include <cstdint>

class FacePresenceQuery {
public:
    bool Create();
    void Release();
    // Before the raster draw. False, with nothing begun, when the host has an
    // occlusion query running or every query still waits for its answer.
    bool Begin();
    void End();
    // Takes in the answers that have arrived: true once any saw a face.
    bool SawFace();
    // Some watched frame has no answer yet.
    bool Unanswered() const;

private:
    void Poll();

    static constexpr int32_t kQueries = 4;
    uint32_t queries_[kQueries] = {};
    bool pending_[kQueries] = {};
    int32_t next_ = 0;
    bool running_ = false;
    bool sawFace_ = false;
};
