// The face AI's per-frame driver: decides which work this frame needs from the
// last consumed read-back and issues the passes in order.
#include "face/face_tracker.h"

#include <algorithm>
#include <cstdlib>

#include "face/detector_tiles.h"
#include "gpu/gl.h"
#include "gpu/scoped_keep.h"

namespace {
// Layer indexes handed to mesh_.Output, so they are tied to the layer order of the mesh model.
constexpr int32_t kMeshFlagLayer = 23;
constexpr int32_t kMeshLandmarkLayer = 24;
}  // namespace

// Packs the settings a search depends on into one number, so a probe or reference made under other
// settings can be told apart by a single comparison.
int32_t FaceTracker::SearchSignature() const {
    // The double modulo brings a negative headWay into 0..3. Face limits up to 4 add nothing, so
    // changing between them keeps the signature. Example: headWay -1, small faces on, limit 6
    // gives 3 + 4 + 48 - 32 = 23.
    return ((settings_.headWay % 4) + 4) % 4 + 4 * (settings_.smallFaces ? 1 : 0) + 8 * std::max(4, maxFaces_) - 32;
}

// Runs on held frames too, where no new fit was made: Filter then works from the PoseRaw rows that
// the last Fit left behind.
void FaceTracker::FacePasses() {
    headPose_.Filter(frame_);
    landmarkTracking_.Landmarks(frame_);
    landmarkTracking_.FaceState(frame_);
}

// The returns before StartFrame leave the tables unflipped, so the current copies still show the
// last results. From StartFrame on, the frame must either write the new current copies, flip back
// as a probe frame does, or give up its state.
void FaceTracker::Run(uint32_t host, const float maxUV[2], int32_t width, int32_t height,
                      const FaceSettings& settings, bool reset) {
    // Cleared before any return, so a skipped frame or a probe frame reports no face rows; only
    // FaceFramePasses sets it again.
    faceRows_ = 0;
    if (!ready_ || host == 0 || width < 1 || height < 1) return;
    // Networks sized for this face limit and tile count.
    settings_ = settings;
    const int32_t maxFaces = std::clamp(settings.maxFaces, 1, kMaxFaces);
    const int32_t tiles = DetectorTileCount(width, height, settings.smallFaces != 0);
    // Only the detector is demanded here. A mesh network that already exists is still rebuilt when
    // the face limit has changed.
    if (!EnsureNetworks(maxFaces, DetectorRowsFor(tiles), false)) return;
    maxFaces_ = maxFaces;
    tiles_ = tiles;

    const ScopedKeep keep(kKeepTarget);
    DescribeFrame(host, maxUV, width, height);
    const bool restart = reset || !hasState_;
    // Must come before the polls: it drops the pending read-backs, which would otherwise be
    // consumed as news about the new picture.
    if (restart) Restart();
    // What the GPU has told us since the last frame.
    change_.PollStillCheck();
    PollProbe();
    PollFaceReadback();
    StartFrame(restart);

    const int32_t signature = SearchSignature();
    // Planned only after the polls and StartFrame, because the state handed over includes the face
    // count, the frame number and the repeat prediction that they update.
    const SearchPlan plan = PlanSearch(SearchStateNow(restart, signature), SearchSettingsNow());
    if (plan.dropProbe) DropProbe();
    // The mesh network is made for the first frame that measures faces and
    // goes after a while of searching without one (its layers hold nothing
    // between frames, and the frame that finds a face measures it first).
    if (plan.probeFrame) {
        // With the default limits, the 30th probe frame in a row drops the mesh targets and the
        // 90th releases the whole network.
        meshIdleFrames_ += 1;
        if (mesh_.Ready() && meshIdleFrames_ >= meshIdleLimit_) ReleaseMesh();
        else if (mesh_.HoldsTargets() && meshIdleFrames_ >= meshTargetIdleLimit_) mesh_.DropTargets();
    } else {
        meshIdleFrames_ = 0;
        // A failure here comes after StartFrame's flip, when the new current copies are still
        // unwritten, so the old state cannot simply carry on.
        if (!EnsureNetworks(maxFaces_, DetectorRowsFor(tiles_), true) || !mesh_.MakeTargetsAgain()) {
            hasState_ = false;  // the next frame starts afresh
            return;
        }
        // Fetched again because the network or its targets may have been remade since
        // DescribeFrame, which leaves the earlier texture names stale.
        frame_.meshLm = mesh_.Output(kMeshLandmarkLayer).Texture();
        frame_.meshFlag = mesh_.Output(kMeshFlagLayer).Texture();
    }
    lost_ = plan.lostAfter;
    if (plan.restartStillCheck) change_.RestartStillCheck();
    tileRotation_ = plan.nextTileRotation;
    if (plan.hold) counters_.steadySkips += 1;
    heldLast_ = plan.hold || plan.stillGate;
    rows_ = plan.rows;
    frame_.rows = rows_;
    frame_.hold = plan.hold;
    frame_.holdMove = plan.hold;
    frame_.stillGate = plan.stillGate;
    frame_.gate = gate_.Texture();

    if (plan.probeFrame) ProbePasses(plan, signature);
    else FaceFramePasses(plan, restart);
    // Set only once the passes have been issued; until then a return keeps or forces a restart.
    hasState_ = true;
    lastFps_ = settings.fps;
}

// The frame description holds pointers to this tracker's own tables and quad, so it must not
// outlive the tracker.
void FaceTracker::DescribeFrame(uint32_t host, const float maxUV[2], int32_t width, int32_t height) {
    frame_.host = host;
    frame_.maxUV[0] = maxUV[0];
    frame_.maxUV[1] = maxUV[1];
    frame_.imgSize[0] = static_cast<float>(width);
    frame_.imgSize[1] = static_cast<float>(height);
    frame_.tables = &tables_;
    frame_.meshLm = mesh_.Output(kMeshLandmarkLayer).Texture();
    frame_.meshFlag = mesh_.Output(kMeshFlagLayer).Texture();
    frame_.canon = canon_;
    frame_.fps = settings_.fps;
    frame_.smoothing = settings_.smoothing;
    frame_.deadBand = CropDeadBand();
    frame_.canonical = &CanonicalFace::Get();
    frame_.quad = &quad_;
}

// Clears both copies of the state tables, because after the coming flip the passes read one of
// them as the previous frame. The frame counter runs on, so frame numbers stay comparable across a
// restart.
void FaceTracker::Restart() {
    tables_.ClearStateCopies();
    allStill_ = allSteady_ = heldLast_ = lost_ = false;
    faceCount_ = 0;
    lastActiveSlot_ = -1;
    contentBoxFrame_ = -1;
    change_.Prediction().Clear();
    // -1 means nothing has been consumed: KnownSlotsInUse answers -1 and StartFrame makes no
    // repeat prediction until a read-back arrives.
    consumedReadbackFrame_ = -1;
    framesSinceSearch_ = 1000;
    DropProbe();
    // A record issued before the restart describes another picture.
    DropFaceReadback();
    change_.RestartStillCheck();
}

// Flips before anything is drawn, so for the rest of the frame "current" is the copy to write and
// "previous" is last frame's result.
void FaceTracker::StartFrame(bool restart) {
    // The copies to write become current.
    frameCounter_ += 1;
    tables_.Flip();
    change_.Flip();
    change_.GridAndRepeat(frame_, !restart);
    // Taken after the flip, since HistTexture follows the current copy.
    frame_.dup = change_.HistTexture();
    // Predicted repeat of the previous picture.
    change_.Prediction().NextFrame();
    predictedRepeat_ = !restart && consumedReadbackFrame_ >= 0 &&
                       change_.Prediction().Predict(frameCounter_, consumedReadbackFrame_);
}

SearchState FaceTracker::SearchStateNow(bool restart, int32_t signature) const {
    SearchState state;
    state.restart = restart;
    state.readbackConsumed = consumedReadbackFrame_ >= 0;
    // False while the read-back is older than the last applied detections. Detections applied on
    // frame 12 are not yet seen by the record of frame 11, but are by that of frame 12.
    state.readbackSeesDetections = lastDetectionFrame_ <= consumedReadbackFrame_;
    state.predictedRepeat = predictedRepeat_;
    state.lost = lost_;
    state.faceCount = faceCount_;
    state.lastActiveSlot = lastActiveSlot_;
    state.framesSinceSearch = framesSinceSearch_;
    state.tileRotation = tileRotation_;
    state.probe = probe_;
    state.probeSettingsMatch = probeSignature_ == signature;
    state.pictureUnchanged = change_.PictureUnchanged(signature);
    state.allStill = allStill_;
    state.allSteady = allSteady_;
    state.heldLast = heldLast_;
    const RepeatPrediction& prediction = change_.Prediction();
    // Tests the lowest history bit, and only when there is a history, so an empty one does not
    // count as repeating.
    state.repeating = prediction.HistoryCount() > 0 && (prediction.History() & 1) != 0;
    state.frameCounter = frameCounter_;
    return state;
}

SearchSettings FaceTracker::SearchSettingsNow() const {
    SearchSettings settings;
    settings.maxFaces = maxFaces_;
    settings.tiles = tiles_;
    settings.searchInterval = settings_.searchInterval;
    settings.fps = settings_.fps;
    settings.gpuShared = settings_.gpuShared != 0;
    settings.instanceSlot = settings_.instanceSlot;
    return settings;
}

// A probe frame: a cheap detector run spread over two frames; no face pass.
void FaceTracker::ProbePasses(const SearchPlan& plan, int32_t signature) {
    // Undoes StartFrame's flip: no face pass writes the tables on this frame, so the last written
    // copy must stay current. With copy 0 current, StartFrame made it 1 and this returns it to 0.
    // The flip of change_ stays, as its grid was drawn.
    tables_.Flip();
    const int32_t rows = DetectorRowsFor(tiles_);
    const int32_t layers = detector_.LayerCount();
    bool secondHalf = false;
    if (plan.probeStart) {
        framesSinceSearch_ = 0;
        counters_.finderRuns += 1;
        probeTile_ = plan.tileStart;
        probeSignature_ = signature;
        change_.UpdateReference(signature, plan.rounds);
        change_.CaptureReference(frame_);
        RenderTiles(plan.tileStart, rows);
        // The last layer is inclusive. With 9 layers the first half runs 0 to 3 and the second 4
        // to 8.
        RunDetector(rows, 0, layers / 2 - 1);
        probe_ = ProbePhase::kFirstHalf;
        // A small picture's probe runs whole in one frame.
        secondHalf = tiles_ <= 4;
    } else {
        change_.CompareWithReference(frame_);
        // The frame after the start finds kFirstHalf and finishes the run; later frames find
        // another phase and only count up while the result is awaited.
        secondHalf = probe_ == ProbePhase::kFirstHalf;
        if (!secondHalf) framesSinceSearch_ += 1;
    }
    if (secondHalf) {
        RunDetector(rows, layers / 2, layers - 1);
        // Uses the tile start saved with the first half, because the detections belong to the
        // tiles drawn then, not to this frame's plan.
        FinderPasses(probeTile_, rows);
        IssueProbeReadback();
        framesSinceSearch_ += 1;
        probe_ = ProbePhase::kReading;
    }
}

void FaceTracker::FaceFramePasses(const SearchPlan& plan, bool restart) {
    if (plan.applyDetections) {
        lastDetectionFrame_ = frameCounter_;
        if (plan.probeFound) {
            probe_ = ProbePhase::kIdle;
            // When the finder does not run as well, the increment below brings this to 0, so the
            // search counts as made on this frame.
            framesSinceSearch_ = -1;
        }
    }
    if (plan.runFinder) {
        // On a fresh start, instances with different slots begin at different counts, which
        // spreads their next searches over several frames: slot 3 starts at -3, slot 8 at -2.
        framesSinceSearch_ = plan.fresh ? -(settings_.instanceSlot % 6) : 0;
        counters_.finderRuns += 1;
        RenderTiles(plan.tileStart, plan.searchRows);
        RunDetector(plan.searchRows, 0, -1);
        FinderPasses(plan.tileStart, plan.searchRows);
    } else {
        framesSinceSearch_ += 1;
    }
    // A held frame leaves out selection, crop, mesh and fit; Track and PoseRaw keep their earlier
    // values for the passes below.
    if (!plan.hold) {
        SelectionPass(plan.applyDetections, restart);
        // The gate encloses crop, mesh and fit together, so Close must follow Fit. Selection stays
        // outside and runs regardless of it.
        if (plan.gated) gate_.Open(frame_, rows_);
        CropPass();
        RunMesh();
        headPose_.Fit(frame_);
        if (plan.gated) gate_.Close();
    }
    // Mesh runs the GPU left out, as far as it has told.
    int32_t repeats = 0, stills = 0;
    gate_.PollLeftOut(&repeats, &stills);
    // The answer comes late, so runs already counted are taken back: 2 repeats and 1 still lower
    // meshRuns by 3.
    counters_.meshRuns -= repeats + stills;
    counters_.repeatSkips += repeats;
    counters_.stillSkips += stills;
    FacePasses();
    // After new detections the CPU does not know yet which slots were filled, so all processed
    // rows count. Otherwise 4 rows with last active slot 1 give 2, and slot -1 gives 0.
    faceRows_ = plan.applyDetections ? rows_ : std::min(rows_, lastActiveSlot_ + 1);
    // One face read-back is in flight at a time; frames that find the fence still pending issue
    // none.
    if (faceFence_ == nullptr) IssueFaceReadback();
}

bool FaceTracker::Adopt(const FaceTracker& other) {
    if (!ready_ || !other.ready_ || !other.hasState_) return false;
    if (!EnsureNetworks(other.meshRows_, other.detectorRows_, other.mesh_.Ready())) {
        hasState_ = false;
        return false;
    }
    // Reads still in flight describe this tracker's old faces and must not be consumed on top of
    // the adopted state.
    DropProbe();
    DropFaceReadback();
    change_.RestartStillCheck();
    bool ok = other.cells_.CopyTo(cells_) && other.content_.CopyTo(content_) &&
              other.candidates_.CopyTo(candidates_) && other.tables_.track.CopyTo(tables_.track) &&
              other.tables_.poseRaw.CopyTo(tables_.poseRaw);
    for (int32_t i = 0; i < 2 && ok; ++i) {
        ok = other.tables_.pose[i].CopyTo(tables_.pose[i]) && other.change_.Hist(i).CopyTo(change_.Hist(i)) &&
             other.change_.Grid(i).CopyTo(change_.Grid(i)) &&
             other.tables_.face[i].CopyTo(tables_.face[i]) &&
             other.tables_.landmarks[i].CopyTo(tables_.landmarks[i]);
    }
    // Some tables may already be overwritten, so the state is a mixture and the next Run has to
    // restart.
    if (!ok) {
        hasState_ = false;
        return false;
    }
    // The copies were made index by index, so the index of the current one has to come along.
    tables_.current = other.tables_.current;
    change_.SetCurrent(other.change_.Current());
    change_.Prediction() = other.change_.Prediction();
    allStill_ = other.allStill_;
    allSteady_ = other.allSteady_;
    faceCount_ = other.faceCount_;
    meshIdleFrames_ = other.meshIdleFrames_;
    lastActiveSlot_ = other.lastActiveSlot_;
    rows_ = other.rows_;
    faceRows_ = other.faceRows_;
    lost_ = other.lost_;
    lastFps_ = other.lastFps_;
    frameCounter_ = other.frameCounter_;
    consumedReadbackFrame_ = other.consumedReadbackFrame_;
    lastDetectionFrame_ = other.lastDetectionFrame_;
    contentBoxFrame_ = other.contentBoxFrame_;
    framesSinceSearch_ = other.framesSinceSearch_;
    tileRotation_ = other.tileRotation_;
    maxFaces_ = other.maxFaces_;
    tiles_ = other.tiles_;
    // Only a completed find is taken over. A probe that is half run or being read depends on the
    // other tracker's network layers and fence, which are not copied.
    if (other.probe_ == ProbePhase::kFound) {
        probe_ = ProbePhase::kFound;
        probeTile_ = other.probeTile_;
        probeSignature_ = other.probeSignature_;
    }
    hasState_ = true;
    heldLast_ = true;
    issuedReadbackFrame_ = -1;
    return true;
}

void FaceTracker::CompareLeads(uint32_t host, const float maxUV[2], int32_t width, int32_t height,
                               const RenderTarget& target, uint32_t previous, const uint32_t* leadGrids,
                               int32_t count) const {
    if (!ready_ || host == 0) return;
    // A local description keeps this tracker's own frame_ untouched, so the call can be made for
    // another instance's picture.
    FaceFrame frame;
    frame.host = host;
    frame.maxUV[0] = maxUV[0];
    frame.maxUV[1] = maxUV[1];
    frame.imgSize[0] = static_cast<float>(width);
    frame.imgSize[1] = static_cast<float>(height);
    frame.quad = &quad_;
    change_.Leads(frame, target, previous, leadGrids, count);
}
