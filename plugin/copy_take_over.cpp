// Leaving a role without a jump in the picture: this copy takes the lead's
// state over (face tracker, body mask, beauty history) instead of starting
// its own from nothing.
#include "beauty/face_slot_targets.h"
#include "body/body_skin.h"
#include "face/face_tracker.h"
#include "gpu/scoped_keep.h"
#include "plugin/copy_sharing.h"

namespace {

// The lead's faces left long ago and its atlases went; what it still holds is
// the skin model pair (its camera-noise row outlives a face) and the history
// flags. The copy takes the same state: the skin model, the flags, no atlases.
void TakeDroppedHistory(const FaceSlotTargets& from, FaceSlotTargets& to, bool coefficients) {
    bool ok = to.AllocateWithoutAtlases();
    for (int32_t i = 0; i < 2; ++i) ok = ok && from.skinModel[i].CopyTo(to.skinModel[i]);
    if (!ok) {
        to.ReleaseTextures();
        to.ResetHistory();
        return;
    }
    to.denoiseCurrent = from.denoiseCurrent;
    to.modelCurrent = from.modelCurrent;
    to.framesSinceUpdate = from.framesSinceUpdate;
    to.denoiseHistoryValid = from.denoiseHistoryValid;
    to.modelExists = from.modelExists;
    if (coefficients) to.coefficientCurrent = from.coefficientCurrent;
    to.coefficientHistoryValid = coefficients && from.coefficientHistoryValid;
}

// Copies the temporal beauty state between face-slot targets for the same slot
// count; with coefficients also the guided-filter pair.
void CopyBeautyHistory(const FaceSlotTargets& from, FaceSlotTargets& to, bool coefficients) {
    if (to.slots <= 0 || to.slots != from.slots) {
        to.denoiseHistoryValid = to.modelExists = to.coefficientHistoryValid = false;
        return;
    }
    if (from.AtlasesDropped()) {
        TakeDroppedHistory(from, to, coefficients);
        return;
    }
    // Targets are made at a copy's first face. One that has drawn no face has
    // only cleared history to give, as if its targets existed; one that takes
    // a history in makes its targets now, with the lead's atlas rows.
    bool ok = from.Exists();
    if (!ok) to.ReleaseTextures();
    ok = ok && to.Allocate(from.rows);
    for (int32_t i = 0; i < 2; ++i) {
        ok = ok && from.denoise[i].CopyTo(to.denoise[i]) && from.skinModel[i].CopyTo(to.skinModel[i]);
        if (coefficients) ok = ok && from.coefficients[i].CopyTo(to.coefficients[i]);
    }
    to.denoiseCurrent = from.denoiseCurrent;
    to.modelCurrent = from.modelCurrent;
    to.framesSinceUpdate = from.framesSinceUpdate;
    if (coefficients) to.coefficientCurrent = from.coefficientCurrent;
    to.denoiseHistoryValid = ok && from.denoiseHistoryValid;
    to.modelExists = ok && from.modelExists;
    to.coefficientHistoryValid = coefficients && ok && from.coefficientHistoryValid;
    if (ok) to.heldFace = true;
}

}  // namespace

bool CopySharing::CanTakeOver(const SharingPeer* lead, bool changed) const {
    return lead != nullptr && !changed && state_.geometryHash == lead->Sharing().geometryHash && !state_.mismatch;
}

void CopySharing::LeaveFaceFollowing(SharingOwner& own, SharingPeer* lead, bool& changed) {
    SharingState& s = state_;
    if (!CanTakeOver(lead, changed) || !FaceTakeOver(own, *lead)) changed = true;
    s.DropLead();
    s.knownIdentical = s.borrowedBody = s.faceFollower = false;
}

bool CopySharing::FullTakeOver(SharingOwner& own, const SharingPeer& other) {
    if (!own.GlReady() || !other.GlReady() || &other == &own) return false;
    const ScopedKeep keep(kKeepTarget);
    const bool ok = own.OwnTracker().Adopt(other.Tracker()) && own.OwnBody().AdoptFrom(other.Body());
    if (ok) {
        CopyBeautyHistory(other.BeautyHistory(), own.OwnBeautyHistory(), true);
        own.SetStableFrames(other.StableFrames());
    }
    return ok;
}

bool CopySharing::FaceTakeOver(SharingOwner& own, const SharingPeer& other) {
    if (!own.GlReady() || !other.GlReady() || &other == &own) return false;
    const ScopedKeep keep(kKeepTarget);
    bool ok = own.OwnTracker().Adopt(other.Tracker());
    // A follower that showed the lead's body mask goes on from it.
    if (ok && state_.borrowedBody) {
        if (other.Body().MaskValid()) ok = own.OwnBody().AdoptFrom(other.Body());
        else own.OwnBody().ResetMask();
    }
    if (ok) own.SetStableFrames(other.StableFrames());
    return ok;
}

void CopySharing::HistoryTakeOver(SharingOwner& own, const SharingPeer& other) {
    const ScopedKeep keep(kKeepTarget);
    CopyBeautyHistory(other.BeautyHistory(), own.OwnBeautyHistory(), false);
}

void CopySharing::LeadLeaves(SharingOwner& own, const SharingPeer& lead) {
    SharingState& f = state_;
    bool ok = lead.GlReady() && own.GlReady() && f.geometryHash == lead.Sharing().geometryHash;
    if (ok && f.resultFollower) ok = FullTakeOver(own, lead);
    else if (ok && f.faceFollower) ok = FaceTakeOver(own, lead);
    if (!ok) own.RestartNextFrame();
    f.resultFollower = f.faceFollower = f.borrowedBody = f.knownIdentical = false;
    f.DropLead();
}
