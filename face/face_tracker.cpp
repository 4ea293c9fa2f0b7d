// The face AI's per-frame driver: decides which work this frame needs from the
// last consumed read-back and issues the passes in order.
#include "face/face_tracker.h"

#include <algorithm>
#include <cstdlib>

#include "face/detector_tiles.h"
#include "gpu/gl.h"

namespace {
constexpr int32_t kMeshFlagLayer = 23;
constexpr int32_t kMeshLandmarkLayer = 24;
}  // namespace

int32_t FaceTracker::SearchSignature() const {
    return ((settings_.headWay % 4) + 4) % 4 + 4 * (settings_.smallFaces ? 1 : 0) + 8 * std::max(4, maxFaces_) - 32;
}

void FaceTracker::FacePasses() {
    headPose_.Filter(frame_);
    landmarkTracking_.Landmarks(frame_);
    landmarkTracking_.FaceState(frame_);
}

void FaceTracker::Run(uint32_t host, const float maxUV[2], int32_t width, int32_t height,
                      const FaceSettings& settings, bool reset) {
    faceRows_ = 0;
    if (!ready_ || host == 0 || width < 1 || height < 1) return;
    // 1. Networks sized for this face limit and tile count.
    settings_ = settings;
    const int32_t M = std::clamp(settings.maxFaces, 1, kMaxFaces);
    const int32_t T = DetectorTileCount(width, height, settings.smallFaces != 0);
    const int32_t NB = std::clamp(T, 1, 8);
    if (!EnsureNetworks(M, NB, false)) return;
    maxFaces_ = M;
    tiles_ = T;

    const SavedTarget saved = SavedTarget::Current();
    frame_.host = host;
    frame_.maxUV[0] = maxUV[0];
    frame_.maxUV[1] = maxUV[1];
    frame_.imgSize[0] = static_cast<float>(width);
    frame_.imgSize[1] = static_cast<float>(height);
    frame_.tables = &tables_;
    frame_.meshLm = mesh_.Output(kMeshLandmarkLayer).Texture();
    frame_.meshFlag = mesh_.Output(kMeshFlagLayer).Texture();
    frame_.canon = canon_;
    frame_.fps = settings.fps;
    frame_.smoothing = settings.smoothing;
    frame_.deadBand = CropDeadBand();
    frame_.canonical = &CanonicalFace::Get();
    frame_.quad = &quad_;

    // 2. A restart forgets every face.
    const bool freshState = reset || !hasState_;
    if (freshState) {
        tables_.ClearStateCopies();
        allStill_ = allSteady_ = heldLast_ = lost_ = false;
        faceCount_ = 0;
        lastActiveSlot_ = -1;
        contentBoxFrame_ = -1;
        change_.Prediction().Clear();
        consumedReadbackFrame_ = -1;
        framesSinceSearch_ = 1000;
        DropProbe();
        // A record issued before the restart describes another picture.
        DropFaceReadback();
        change_.RestartStillCheck();
    }

    // 3..5. What the GPU has told us since the last frame.
    change_.PollStillCheck();
    PollProbe();
    PollFaceReadback();

    // 6. A new frame: the copies to write become current.
    frameCounter_ += 1;
    tables_.Flip();
    change_.Flip();
    change_.GridAndRepeat(frame_, !freshState);
    frame_.dup = change_.HistTexture();

    // 7. Predicted repeat of the previous picture.
    change_.Prediction().NextFrame();
    predictedRepeat_ = !freshState && consumedReadbackFrame_ >= 0 &&
                       change_.Prediction().Predict(frameCounter_, consumedReadbackFrame_);
    const bool P = predictedRepeat_;

    // 8. Context of this frame.
    const bool fresh = freshState || consumedReadbackFrame_ < 0;
    const bool current = !fresh && lastDetectionFrame_ <= consumedReadbackFrame_;
    const bool search = !fresh && current && lastActiveSlot_ < 0 && !lost_;
    int32_t d = 1, f = 6;
    if (T > 4) {
        d = std::max(1, settings.searchInterval);
        f = settings.searchInterval >= 3 ? 12 : 6;
    }

    // 9. A probe result counts only under the settings it was made with.
    const int32_t signature = SearchSignature();
    bool probeMode = false, found = false;
    if (probeState_ == 0) {
        probeMode = search;
    } else if (!search) {
        DropProbe();
    } else if (probeSignature_ == signature) {
        found = probeState_ == 3;
        probeMode = !found;
    } else {
        DropProbe();
        probeMode = true;
    }

    // The mesh network is made for the first frame that measures faces and
    // goes after a while of searching without one (its layers hold nothing
    // between frames, and the frame that finds a face measures it first).
    if (probeMode) {
        meshIdleFrames_ += 1;
        if (mesh_.Ready() && meshIdleFrames_ >= meshIdleLimit_) ReleaseMesh();
    } else {
        meshIdleFrames_ = 0;
        if (!EnsureNetworks(M, NB, true)) {
            hasState_ = false;  // the next frame starts afresh
            saved.Restore();
            return;
        }
        frame_.meshLm = mesh_.Output(kMeshLandmarkLayer).Texture();
        frame_.meshFlag = mesh_.Output(kMeshFlagLayer).Texture();
    }

    // 10. Search decision.
    int32_t searchRows = NB;
    bool detRan = found;
    bool runFinder = false;
    if (fresh) {
        tileRotation_ = 0;
        lost_ = false;
        runFinder = detRan = true;
    } else if (P) {
    } else if (lost_) {
        runFinder = detRan = true;
        lost_ = false;
    } else if (search) {
    } else if (lastActiveSlot_ < 0) {
        if (framesSinceSearch_ >= d) {
            runFinder = detRan = true;
            lost_ = false;
        }
    } else if (faceCount_ < M) {
        if (framesSinceSearch_ >= f - 1) {
            // The search for more faces must be applied to the slots, or it finds nothing.
            runFinder = detRan = true;
            if (NB > 3) searchRows = 3;
        }
    }

    // 11. Which tiles this run shows.
    int32_t rounds = 1, tileStart = 0;
    if (NB > 1) {
        rounds = DetectorRounds(T, searchRows);
        tileStart = (tileRotation_ % rounds) * (searchRows - 1);
    }

    // 12. Probe start.
    const float fps = settings.fps;
    const int32_t rate = fps <= 15.f ? 30 : (fps > 120.f ? 240 : static_cast<int32_t>(2.f * fps));
    const bool changed = !change_.PictureUnchanged(signature) || framesSinceSearch_ >= rate;
    const bool probeStart = probeMode && probeState_ == 0 && !P && framesSinceSearch_ >= d && changed;
    if (!probeMode && !search) change_.RestartStillCheck();
    if (runFinder || probeStart) tileRotation_ = (tileRotation_ + 1) % rounds;

    // 13. Rows and holding. Without new detections to apply, the measurement
    // is gated on the GPU: a picture that repeats the last one leaves the mesh
    // out there, so a predicted repeat needs no hold, and a wrong guess is
    // measured in its own frame. Still faces are measured on every other
    // frame only where their look changed (the gate compares it with their
    // appearance pattern), so that a cut, a mouth that opens or a head that
    // starts to move is measured on its own frame; left out, they move on
    // with their predicted pose.
    bool hold = false, holdMove = false, gated = false, stillGate = false;
    if (current && !detRan) {
        rows_ = std::clamp(lastActiveSlot_ + 1, 1, M);
        gated = true;
        const bool alternate = settings.gpuShared && (settings.instanceSlot + frameCounter_) % 2 != 0;
        // On a picture that repeats, the gate leaves the mesh out anyway, and
        // a face still settling there is measured on every frame, alike in
        // every instance.
        const RepeatPrediction& prediction = change_.Prediction();
        const bool repeating = prediction.HistoryCount() > 0 && (prediction.History() & 1) != 0;
        if (allStill_) {
            stillGate = !heldLast_;
        } else if (allSteady_ && !heldLast_ && alternate && !repeating) {
            hold = holdMove = true;
            counters_.steadySkips += 1;
        }
    } else {
        rows_ = M;
    }
    heldLast_ = hold || stillGate;
    frame_.rows = rows_;
    frame_.hold = hold;
    frame_.holdMove = holdMove;
    frame_.stillGate = stillGate;
    frame_.gate = gate_.Texture();

    // 14. Probe frames: a cheap detector run spread over two frames; no face pass.
    if (probeMode) {
        faceRows_ = 0;
        tables_.Flip();
        hasState_ = true;
        const int32_t layers = detector_.LayerCount();
        bool secondStep = false;
        if (probeStart) {
            framesSinceSearch_ = 0;
            counters_.finderRuns += 1;
            probeTile_ = tileStart;
            probeSignature_ = signature;
            change_.UpdateReference(signature, rounds);
            change_.CaptureReference(frame_);
            RenderTiles(tileStart, NB);
            RunDetector(NB, 0, layers / 2 - 1);
            probeState_ = 1;
            secondStep = T <= 4;
        } else {
            change_.CompareWithReference(frame_);
            secondStep = probeState_ == 1;
            if (!secondStep) framesSinceSearch_ += 1;
        }
        if (secondStep) {
            RunDetector(NB, layers / 2, layers - 1);
            FinderPasses(probeTile_, NB);
            IssueProbeReadback();
            framesSinceSearch_ += 1;
            probeState_ = 2;
        }
        lastFps_ = fps;
        saved.Restore();
        return;
    }

    // 15. Face frames.
    if (detRan) {
        lastDetectionFrame_ = frameCounter_;
        if (found) {
            probeState_ = 0;
            framesSinceSearch_ = -1;
        }
    }
    if (runFinder) {
        framesSinceSearch_ = fresh ? -(settings.instanceSlot % 6) : 0;
        counters_.finderRuns += 1;
        RenderTiles(tileStart, searchRows);
        RunDetector(searchRows, 0, -1);
        FinderPasses(tileStart, searchRows);
    } else {
        framesSinceSearch_ += 1;
    }
    if (!hold) {
        SelectionPass(detRan, freshState);
        if (gated) gate_.Open(frame_, rows_);
        CropPass();
        RunMesh();
        headPose_.Fit(frame_);
        if (gated) gate_.Close();
    }
    // Mesh runs the GPU left out, as far as it has told.
    int32_t repeats = 0, stills = 0;
    gate_.PollLeftOut(&repeats, &stills);
    counters_.meshRuns -= repeats + stills;
    counters_.repeatSkips += repeats;
    counters_.stillSkips += stills;
    FacePasses();
    faceRows_ = detRan ? rows_ : std::min(rows_, lastActiveSlot_ + 1);
    if (faceFence_ == nullptr) IssueFaceReadback();
    hasState_ = true;
    lastFps_ = fps;
    saved.Restore();
}

bool FaceTracker::Adopt(const FaceTracker& other) {
    if (!ready_ || !other.ready_ || !other.hasState_) return false;
    if (!EnsureNetworks(other.meshRows_, other.detectorRows_, other.mesh_.Ready())) {
        hasState_ = false;
        return false;
    }
    DropProbe();
    DropFaceReadback();
    change_.RestartStillCheck();
    const SavedTarget saved = SavedTarget::Current();
    bool ok = other.cells_.CopyTo(cells_) && other.content_.CopyTo(content_) &&
              other.candidates_.CopyTo(candidates_) && other.tables_.track.CopyTo(tables_.track) &&
              other.tables_.poseRaw.CopyTo(tables_.poseRaw);
    for (int32_t i = 0; i < 2 && ok; ++i) {
        ok = other.tables_.pose[i].CopyTo(tables_.pose[i]) && other.change_.Hist(i).CopyTo(change_.Hist(i)) &&
             other.change_.Grid(i).CopyTo(change_.Grid(i)) &&
             other.tables_.face[i].CopyTo(tables_.face[i]) &&
             other.tables_.landmarks[i].CopyTo(tables_.landmarks[i]);
    }
    saved.Restore();
    if (!ok) {
        hasState_ = false;
        return false;
    }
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
    if (other.probeState_ == 3) {
        probeState_ = 3;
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
    FaceFrame frame;
    frame.host = host;
    frame.maxUV[0] = maxUV[0];
    frame.maxUV[1] = maxUV[1];
    frame.imgSize[0] = static_cast<float>(width);
    frame.imgSize[1] = static_cast<float>(height);
    frame.quad = &quad_;
    change_.Leads(frame, target, previous, leadGrids, count);
}
