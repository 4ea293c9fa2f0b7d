// The face AI of one effect instance: finds faces, measures 468 landmarks per
// face, tracks and steadies them, and keeps the results in the face tables
// (face_tables.h). The CPU learns about the faces only through small fenced
// read-backs consumed a frame or more later; it never waits for the GPU.
#pragma once
#include <cstdint>

#include "face/canonical_face.h"
#include "face/face_frame.h"
#include "face/face_settings.h"
#include "face/face_tables.h"
#include "face/head_pose.h"
#include "face/landmark_tracking.h"
#include "face/measure_gate.h"
#include "face/picture_change.h"
#include "face/search_plan.h"
#include "gpu/render_target.h"
#include "gpu/screen_quad.h"
#include "gpu/shader_program.h"
#include "net/gpu_net.h"


// The 656-byte record read back after each frame: per slot b, face table
// columns 1..5 (20 floats), then the "Hist" texel.
struct FaceReadback {
    float slots[kFaceSlots][5][4];
    float hist[4];
};
static_assert(sizeof(FaceReadback) == 656, "the face read-back is 656 bytes");

// What the tracker did, for the statistics line and the benchmarks.
struct FaceTrackerCounters {
    int64_t finderRuns = 0;
    int64_t stillSkips = 0;
    int64_t repeatSkips = 0;
    int64_t steadySkips = 0;
    int64_t detectorRuns = 0;  // network runs (a probe's two halves count once)
    int64_t meshRuns = 0;
};

class FaceTracker {
public:
    FaceTracker() = default;
    FaceTracker(const FaceTracker&) = delete;
    FaceTracker& operator=(const FaceTracker&) = delete;

    // GPU resources on the current context; false leaves the tracker released.
    bool Create();
    void Release();
    bool Ready() const { return ready_; }

    // The per-frame entry. reset restarts the face state (first frame, new
    // picture size, a pause). Leaves framebuffer binding and viewport as found.
    void Run(uint32_t host, const float maxUV[2], int32_t width, int32_t height, const FaceSettings& settings,
             bool reset);
    // Rebuilds the content box from the picture (also for the whole-body path).
    void RefreshContentBox(uint32_t host);
    // Takes over another tracker's complete face state (same picture).
    bool Adopt(const FaceTracker& other);
    // Frees the networks and their targets while the instance uses another
    // tracker's results; the next Run or Adopt makes them again. They hold
    // nothing from one frame to the next that either does not redo first.
    void ReleaseNetworks();
    // Search frames without a face after which the mesh network's targets go
    // (they come back with the next face).

    // Results for the other subsystems.
    const FaceTables& Tables() const { return tables_; }
    uint32_t FaceTexture() const { return tables_.FaceCurrent().Texture(); }
    uint32_t FacePrevTexture() const { return tables_.FacePrevious().Texture(); }
    uint32_t LandmarkTexture() const { return tables_.LandmarksCurrent().Texture(LmAttachment::kLm); }
    uint32_t LandmarkPrevTexture() const { return tables_.LandmarksPrevious().Texture(LmAttachment::kLm); }
    uint32_t PoseTexture() const { return tables_.PoseCurrent().Texture(); }
    uint32_t HistTexture() const { return change_.HistTexture(); }
    // The current PictureGrid, which other instances compare their pictures with.
    uint32_t GridTexture() const { return change_.GridTexture(); }
    const PictureChange& Change() const { return change_; }
    // The leads table of another instance's picture (host) against the grids
    // of up to eight others, drawn with this tracker's programs.
    void CompareLeads(uint32_t host, const float maxUV[2], int32_t width, int32_t height, const RenderTarget& target,
                      uint32_t previous, const uint32_t* leadGrids, int32_t count) const;
    uint32_t ContentTexture() const { return content_.Texture(); }
    int32_t FaceCount() const { return faceCount_; }
    int32_t Rows() const { return rows_; }
    // Face rows the beauty passes need this frame: 0 on frames without face
    // passes or without a known face, else the rows up to the last active slot
    // (all processed rows on a frame that applied new detections).
    int32_t FaceRows() const { return faceRows_; }
    // Slots up to the highest active face as the last consumed face read-back
    // told (0 without a face); -1 before any was consumed.
    int32_t KnownSlotsInUse() const { return consumedReadbackFrame_ < 0 ? -1 : lastActiveSlot_ + 1; }
    int32_t FrameCounter() const { return frameCounter_; }
    int32_t ContentBoxFrame() const { return contentBoxFrame_; }
    int32_t StillCount() const { return change_.StillReadings(); }
    // True when this frame ran the finder's detections into the slots.
    bool DetectionAppliedThisFrame() const { return lastDetectionFrame_ == frameCounter_; }
    bool PredictedRepeatThisFrame() const { return predictedRepeat_; }
    const FaceTrackerCounters& Counters() const { return counters_; }
    ProbePhase ProbeState() const { return probe_; }
    int32_t DetectorRows() const { return detectorRows_; }
    // Inner tables and networks, for diagnostics and tests.
    uint32_t TrackTexture() const { return tables_.track.Texture(); }
    uint32_t CandidatesTexture(int32_t i) const { return candidates_.Texture(i); }
    const GpuNet& MeshNet() const { return mesh_; }
    const GpuNet& DetectorNet() const { return detector_; }

private:
    friend struct TestSeam;  // keeps the mesh network however long no face is seen

    // Pieces of Create.
    // The detector always; the mesh network when mesh is true or when it is
    // already made (for a new face limit).
    bool EnsureNetworks(int32_t maxFaces, int32_t detectorRows, bool mesh);
    void ReleaseDetector();
    void ReleaseMesh();

    // The frame's steps.
    void DescribeFrame(uint32_t host, const float maxUV[2], int32_t width, int32_t height);
    void Restart();
    void StartFrame(bool restart);
    SearchState SearchStateNow(bool restart, int32_t signature) const;
    SearchSettings SearchSettingsNow() const;
    void ProbePasses(const SearchPlan& plan, int32_t signature);
    void FaceFramePasses(const SearchPlan& plan, bool restart);

    // Read-backs.
    void PollProbe();
    void PollFaceReadback();
    void IssueFaceReadback();
    void IssueProbeReadback();
    void DropProbe();
    void DropFaceReadback();

    // Finder passes.
    void RenderTiles(int32_t tileStart, int32_t rows);
    void RunDetector(int32_t rows, int32_t first, int32_t last);
    void FinderPasses(int32_t tileStart, int32_t rows);
    void SelectionPass(bool detRan, bool reset);
    void CropPass();
    void RunMesh();
    void FacePasses();
    void TileUniforms(class FacePass& pass, int32_t tileStart) const;
    int32_t SearchSignature() const;

    bool ready_ = false;
    bool hasState_ = false;

    // This frame's picture and settings.
    FaceFrame frame_;
    FaceSettings settings_;
    int32_t maxFaces_ = 1;
    int32_t tiles_ = 1;

    // Programs.
    ShaderProgram cellsProgram_;
    ShaderProgram contentProgram_;
    ShaderProgram tilesProgram_;
    ShaderProgram decodeProgram_;
    ShaderProgram groupProgram_;
    ShaderProgram suppressionProgram_;
    ShaderProgram selectionProgram_;
    ShaderProgram cropProgram_;
    ScreenQuad quad_;

    // Targets.
    RenderTarget cells_;
    RenderTarget content_;
    RenderTarget decoded_;     // "Dec0", "Dec1": 896 x B
    RenderTarget groups_;      // "Group": 28 x B
    RenderTarget candidates_;  // "Sel0", "Sel1": 8 x 1
    FaceTables tables_;
    PictureChange change_;
    uint32_t canon_ = 0;

    GpuNet detector_;
    GpuNet mesh_;
    int32_t detectorRows_ = 0;
    int32_t meshRows_ = 0;
    int32_t meshIdleFrames_ = 0;  // search frames in a row since the mesh network last measured
    // Three seconds at 30 frames per second: longer than a face is lost while
    // it turns away or passes behind something, so a face that comes and goes
    // does not make and free the targets again and again; remaking them
    // builds no program (the context's cache keeps them).
    int32_t meshIdleLimit_ = 90;
    // The mesh network's layer targets (about 10 MB at four slots) go sooner:
    // they hold nothing from one run to the next, and making them again
    // builds no kernel. A second at 30 frames per second.
    int32_t meshTargetIdleLimit_ = 30;

    HeadPose headPose_;
    LandmarkTracking landmarkTracking_;
    MeasureGate gate_;

    // Driver state.
    int32_t faceCount_ = 0;
    int32_t lastActiveSlot_ = -1;
    int32_t rows_ = 1;
    int32_t faceRows_ = 0;
    bool allStill_ = false;
    bool allSteady_ = false;
    bool heldLast_ = false;
    bool lost_ = false;
    bool predictedRepeat_ = false;
    int32_t frameCounter_ = 0;
    int32_t consumedReadbackFrame_ = -1;
    int32_t issuedReadbackFrame_ = -1;
    int32_t lastDetectionFrame_ = -1;
    int32_t contentBoxFrame_ = -1;
    int32_t framesSinceSearch_ = 1000;
    int32_t tileRotation_ = 0;
    ProbePhase probe_ = ProbePhase::kIdle;
    int32_t probeTile_ = 0;
    int32_t probeSignature_ = 0;
    float lastFps_ = 60.f;
    FaceTrackerCounters counters_;

    // Read-back buffers and fences.
    uint32_t faceBuffer_ = 0;
    void* faceFence_ = nullptr;
    uint32_t probeBuffer_ = 0;
    void* probeFence_ = nullptr;
};
