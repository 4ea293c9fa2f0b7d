// The face tracker's decisions for one frame, as a pure function of what it
// knows at the frame's start and its settings: whether the face finder runs,
// over which tiles, whether a cheap probe stands in for it, and how the face
// rows are measured. The tracker then issues the passes the plan names.
#pragma once
#include <cstdint>

// A probe is a detector run spread over up to two frames, whose one-texel
// result comes back through a fenced read-back.
enum class ProbePhase : int32_t {
    kIdle = 0,       // no probe under way
    kFirstHalf = 1,  // the detector's first half ran; the second half runs next frame
    kReading = 2,    // the finder ran; its result is on its way back
    kFound = 3,      // the result came back with a face: its detections wait in the slots
};

// What the tracker knows at the start of a frame.
struct SearchState {
    bool restart = false;             // a restart forgets every face
    bool readbackConsumed = false;    // a face read-back has come back since the restart
    bool readbackSeesDetections = false;  // ... and it was issued after the last applied detections
    bool predictedRepeat = false;     // this picture repeats the previous one
    bool lost = false;                // the last read-back lost a face or found one weak
    int32_t faceCount = 0;            // faces in the last read-back
    int32_t lastActiveSlot = -1;      // their last slot, -1 with none
    int32_t framesSinceSearch = 1000;
    int32_t tileRotation = 0;
    ProbePhase probe = ProbePhase::kIdle;
    bool probeSettingsMatch = false;  // the probe under way was made under this frame's search settings
    bool pictureUnchanged = false;    // the still check saw no change since the last probe's reference
    // Measurement.
    bool allStill = false;
    bool allSteady = false;
    bool heldLast = false;            // the last frame held or gated the measurement
    bool repeating = false;           // the newest repeat history entry is a repeat
    int32_t frameCounter = 0;         // this frame's number
};

// The settings the plan depends on.
struct SearchSettings {
    int32_t maxFaces = 1;     // 1 to 8
    int32_t tiles = 1;        // detector tiles of the picture
    int32_t searchInterval = 1;
    float fps = 60.f;
    bool gpuShared = false;
    int32_t instanceSlot = 0;
};

struct SearchPlan {
    // Context of the frame.
    bool fresh = false;      // no face knowledge: restart or no read-back yet
    bool current = false;    // the read-back describes the slots as they are
    bool searching = false;  // no face and none lost: probes look for one
    // Probe.
    bool dropProbe = false;   // the probe under way no longer counts
    bool probeFrame = false;  // a probe frame: no face passes
    bool probeStart = false;  // starts a new probe this frame
    bool probeFound = false;  // a probe found a face: its detections are applied
    // Finder.
    bool runFinder = false;
    bool applyDetections = false;  // the slots take the finder's detections this frame
    int32_t searchRows = 1;        // detector rows (tiles) this run shows
    int32_t rounds = 1;            // runs that cover all tiles
    int32_t tileStart = 0;         // first zoomed tile of this run
    int32_t nextTileRotation = 0;
    bool lostAfter = false;
    bool restartStillCheck = false;
    // Measurement.
    int32_t rows = 1;         // face rows measured
    bool gated = false;       // the GPU gate decides per face whether the mesh runs
    bool hold = false;        // no measurement: faces move on with their predicted pose
    bool stillGate = false;   // still faces measured only where their look changed
};

// Detector rows for a tile count: one per tile, at most eight.
int32_t DetectorRowsFor(int32_t tiles);
SearchPlan PlanSearch(const SearchState& state, const SearchSettings& settings);
