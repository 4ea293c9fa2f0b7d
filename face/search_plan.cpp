#include "face/search_plan.h"

#include <algorithm>

#include "face/detector_tiles.h"

int32_t DetectorRowsFor(int32_t tiles) { return std::clamp(tiles, 1, 8); }

namespace {

// Frames between probes while the picture holds still: two seconds, within 30 to 240.
int32_t ProbeRefreshFrames(float fps) {
    return fps <= 15.f ? 30 : (fps > 120.f ? 240 : static_cast<int32_t>(2.f * fps));
}

void PlanProbe(const SearchState& state, SearchPlan& plan) {
    if (state.probe == ProbePhase::kIdle) {
        plan.probeFrame = plan.searching;
    } else if (!plan.searching) {
        plan.dropProbe = true;
    } else if (state.probeSettingsMatch) {
        plan.probeFound = state.probe == ProbePhase::kFound;
        plan.probeFrame = !plan.probeFound;
    } else {
        plan.dropProbe = true;
        plan.probeFrame = true;
    }
}

void PlanFinder(const SearchState& state, const SearchSettings& settings, SearchPlan& plan) {
    const int32_t detectorRows = DetectorRowsFor(settings.tiles);
    // Above four tiles the finder runs less often without a face.
    int32_t noFaceInterval = 1, moreFacesInterval = 6;
    if (settings.tiles > 4) {
        noFaceInterval = std::max(1, settings.searchInterval);
        moreFacesInterval = settings.searchInterval >= 3 ? 12 : 6;
    }
    plan.searchRows = detectorRows;
    plan.applyDetections = plan.probeFound;
    plan.lostAfter = state.lost;
    int32_t rotation = state.tileRotation;
    if (plan.fresh) {
        rotation = 0;
        plan.lostAfter = false;
        plan.runFinder = true;
    } else if (state.predictedRepeat || plan.searching) {
    } else if (state.lost) {
        plan.runFinder = true;
        plan.lostAfter = false;
    } else if (state.lastActiveSlot < 0) {
        plan.runFinder = state.framesSinceSearch >= noFaceInterval;
        if (plan.runFinder) plan.lostAfter = false;
    } else if (state.faceCount < settings.maxFaces && state.framesSinceSearch >= moreFacesInterval - 1) {
        // The search for more faces must be applied to the slots, or it finds nothing.
        plan.runFinder = true;
        if (detectorRows > 3) plan.searchRows = 3;
    }
    plan.applyDetections = plan.applyDetections || plan.runFinder;

    if (detectorRows > 1) {
        plan.rounds = DetectorRounds(settings.tiles, plan.searchRows);
        plan.tileStart = (rotation % plan.rounds) * (plan.searchRows - 1);
    }
    const bool pictureChanged =
        !state.pictureUnchanged || state.framesSinceSearch >= ProbeRefreshFrames(settings.fps);
    const bool probeIdle = state.probe == ProbePhase::kIdle || plan.dropProbe;
    plan.probeStart = plan.probeFrame && probeIdle && !state.predictedRepeat &&
                      state.framesSinceSearch >= noFaceInterval && pictureChanged;
    plan.restartStillCheck = !plan.probeFrame && !plan.searching;
    if (plan.runFinder || plan.probeStart) rotation = (rotation + 1) % plan.rounds;
    plan.nextTileRotation = rotation;
}

// Without new detections to apply, the measurement is gated on the GPU: a
// picture that repeats the last one leaves the mesh out there, so a predicted
// repeat needs no hold, and a wrong guess is measured in its own frame. Still
// faces are measured on every other frame only where their look changed (the
// gate compares it with their appearance pattern), so that a cut, a mouth
// that opens or a head that starts to move is measured on its own frame; left
// out, they move on with their predicted pose.
void PlanMeasure(const SearchState& state, const SearchSettings& settings, SearchPlan& plan) {
    if (!plan.current || plan.applyDetections) {
        plan.rows = settings.maxFaces;
        return;
    }
    plan.rows = std::clamp(state.lastActiveSlot + 1, 1, settings.maxFaces);
    plan.gated = true;
    const bool alternate = settings.gpuShared && (settings.instanceSlot + state.frameCounter) % 2 != 0;
    // On a picture that repeats, the gate leaves the mesh out anyway, and a
    // face still settling there is measured on every frame, alike in every
    // instance.
    if (state.allStill) {
        plan.stillGate = !state.heldLast;
    } else if (state.allSteady && !state.heldLast && alternate && !state.repeating) {
        plan.hold = true;
    }
}

}  // namespace

SearchPlan PlanSearch(const SearchState& state, const SearchSettings& settings) {
    SearchPlan plan;
    plan.fresh = state.restart || !state.readbackConsumed;
    plan.current = !plan.fresh && state.readbackSeesDetections;
    plan.searching = plan.current && state.lastActiveSlot < 0 && !state.lost;
    PlanProbe(state, plan);
    PlanFinder(state, settings, plan);
    PlanMeasure(state, settings, plan);
    return plan;
}
