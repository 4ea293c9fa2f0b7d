// Sharing work between copies of the effect that show the same picture on one
// GL context: choosing a lead, following its face AI or showing its finished
// result, and leaving either role by taking the lead's state over so that the
// picture does not jump.
#include <algorithm>
#include <cmath>

#include "gpu/gl.h"
#include "gpu/scoped_keep.h"
#include "plugin/frame_input.h"
#include "plugin/identity_hash.h"
#include "plugin/instance_registry.h"
#include "plugin/velvora.h"

namespace {

// Only an exact zero counts as identical; NaN counts as a difference.
bool Differs(float value) { return value != 0.f || std::isnan(value); }

// Copies the temporal beauty state between face-slot targets for the same slot
// count; with coefficients also the guided-filter pair.
void CopyBeautyHistory(const FaceSlotTargets& from, FaceSlotTargets& to, bool coefficients) {
    // Textures for different slot counts do not fit each other, so the receiver's history is
    // declared invalid and starts anew.
    if (to.slots <= 0 || to.slots != from.slots) {
        to.denoiseHistoryValid = to.modelExists = to.coefficientHistoryValid = false;
        return;
    }
    // Targets are made at a copy's first face. One that has drawn no face has
    // only cleared history to give, as if its targets existed; one that takes
    // a history in makes its targets now.
    bool ok = from.Exists();
    // When the source has no textures, the receiver gives its own up as well. ok stays false,
    // which leaves the valid flags below false.
    if (!ok) to.ReleaseTextures();
    ok = ok && to.Allocate();
    for (int32_t i = 0; i < 2; ++i) {
        // The first failed copy stops the remaining ones, and the history is then not used.
        ok = ok && from.denoise[i].CopyTo(to.denoise[i]) && from.skinModel[i].CopyTo(to.skinModel[i]);
        if (coefficients) ok = ok && from.coefficients[i].CopyTo(to.coefficients[i]);
    }
    // Both textures of each pair were copied, so the index telling which one is current has to
    // come along.
    to.denoiseCurrent = from.denoiseCurrent;
    to.modelCurrent = from.modelCurrent;
    to.framesSinceUpdate = from.framesSinceUpdate;
    if (coefficients) to.coefficientCurrent = from.coefficientCurrent;
    to.denoiseHistoryValid = ok && from.denoiseHistoryValid;
    to.modelExists = ok && from.modelExists;
    // Without the coefficients the receiver's guided-filter history is invalid, even if it was
    // valid before.
    to.coefficientHistoryValid = coefficients && ok && from.coefficientHistoryValid;
    if (ok) to.heldFace = true;
}

}  // namespace

// Works out the hashes that copies compare instead of their settings. Floats enter by their bits,
// so the slightest difference in maxUV separates two copies.
void Velvora::ComputeIdentityHashes(const FrameInput& input) {
    uint64_t geometry = HashInt(kIdentityHashStart, input.width);
    geometry = HashInt(geometry, input.height);
    geometry = HashFloat(geometry, input.maxUV[0]);
    geometry = HashFloat(geometry, input.maxUV[1]);
    const SettingsHashes settings = HashSettings(geometry, values_);
    uint64_t body = HashInt(settings.body, beauty_.Slots());
    // What the body module works out for the frame: a copy that borrows it needs the same.
    body = HashInt(body, settings_.bodySkin ? 1 : 0);
    body = HashInt(body, settings_.matte ? 1 : 0);
    sharing_.geometryHash = geometry;
    sharing_.faceHash = settings.face;
    sharing_.bodyHash = body;
    sharing_.allHash = settings.all;
}

// Turns finished picture comparisons into the counts and flags that DecideSharing reads. Results
// may belong to an earlier frame, so they are matched to records by instance id. A record counts
// runs of identical pictures, separately for moving and still ones, and a single difference ends
// both runs.
void Velvora::CollectMatchReadbacks() {
    SharingState& s = sharing_;
    MatchReading readings[3];
    const int32_t count = match_.Collect(readings);
    for (int32_t r = 0; r < count; ++r) {
        const MatchReading& reading = readings[r];
        const bool moving = reading.ChangedSamples() > 0.5f;
        s.stillReadbacks = moving ? 0 : s.stillReadbacks + 1;
        for (int32_t j = 0; j < reading.count; ++j) {
            TwinRecord* record = nullptr;
            for (TwinRecord& candidate : s.records)
                if (candidate.id != 0 && candidate.id == reading.ids[j]) record = &candidate;
            // The record may have been cleared since the comparison was started; such a result is
            // dropped.
            if (record == nullptr) continue;
            if (Differs(reading.LargestDifference(j))) {
                record->differing += 1;
                record->identicalMoving = record->identicalStill = 0;
                // Only a follower's check against its present lead can end the sharing. A few
                // clearly differing samples under the guard are a near mismatch: the copy stops
                // following, but CanTakeOver still lets it go on from the lead's state. A full
                // mismatch forbids that too.
                if (reading.followerCheck && reading.ids[j] == s.leadId) {
                    if (reading.faceMode && reading.guard && reading.ClearlyDiffering(j) <= kNearMismatchSamples)
                        s.nearMismatch = true;
                    else
                        s.mismatch = true;
                }
                continue;
            }
            record->differing = 0;
            // When showing a finished result, an identical still picture also adds to
            // identicalMoving. Otherwise a still one leaves that count as it is: moving, still,
            // moving gives identicalMoving 2 and identicalStill 0.
            if (reading.followerCheck && !reading.faceMode) {
                record->identicalMoving += 1;
                record->identicalStill = moving ? 0 : record->identicalStill + 1;
            } else if (moving) {
                record->identicalMoving += 1;
                record->identicalStill = 0;
            } else {
                record->identicalStill += 1;
            }
        }
    }
}

// Starts a comparison of this copy's picture with up to eight others. The ids and flags go with
// it, so that CollectMatchReadbacks can tell later what the result was about.
void Velvora::CompareWith(const FrameInput& input, SharingPeer* const* others, int32_t count, bool followerCheck,
                          bool faceMode, bool guard) {
    uint32_t grids[8], ids[8];
    // Keeps the index inside the two arrays of eight.
    count = count > 8 ? 8 : count;
    for (int32_t i = 0; i < count; ++i) {
        grids[i] = others[i]->Tracker().GridTexture();
        ids[i] = others[i]->Id();
    }
    MatchFlags flags;
    flags.followerCheck = followerCheck;
    flags.faceMode = faceMode;
    flags.guard = guard;
    match_.Compare(tracker_, input, grids, ids, count, flags);
}

// Looks the lead up by id instead of keeping a pointer, so a lead that was deleted or released is
// found missing. Null also covers a lead on another context, whose textures this copy could not
// count on using.
SharingPeer* Velvora::SharingLead() const {
    if (sharing_.leadId == 0) return nullptr;
    SharingPeer* lead = FindInstance(sharing_.leadId);
    if (lead == nullptr || lead == this || lead->Context() != context_ || !lead->GlReady()) return nullptr;
    return lead;
}

// State may be continued only between equal picture geometries and without a proven mismatch. On a
// changed frame the history restarts anyway, so nothing is taken over.
bool Velvora::CanTakeOver(const SharingPeer* lead, bool changed) const {
    return lead != nullptr && !changed && sharing_.geometryHash == lead->Sharing().geometryHash && !sharing_.mismatch;
}

// Ends face following with the lead's state if possible, otherwise with a restart; a null lead
// means a restart. The flags are cleared last because FaceTakeOver still reads borrowedBody.
void Velvora::LeaveFaceFollowing(SharingPeer* lead, bool& changed) {
    SharingState& s = sharing_;
    if (!CanTakeOver(lead, changed) || !FaceTakeOver(*lead)) changed = true;
    s.DropLead();
    s.knownIdentical = s.borrowedBody = s.faceFollower = false;
}

// The order matters: the hashes and the latest comparison results must be up to date before the
// decision reads them. Returns true when the lead's result was shown and the caller has nothing
// left to draw.
bool Velvora::ShareWithCopies(const FrameInput& input, const int32_t hostViewport[4], bool& changed) {
    ComputeIdentityHashes(input);
    CollectMatchReadbacks();
    return DecideSharing(input, hostViewport, changed);
}

bool Velvora::DecideSharing(const FrameInput& input, const int32_t hostViewport[4], bool& changed) {
    SharingState& s = sharing_;
    // Without a new search this frame, MatchAtFrameEnd then finds no candidates and does nothing.
    candidateCount_ = 0;
    const bool idle = Idle();
    SharingPeer* lead = UsableLead(changed);
    const LeadUse use = ChooseLeadUse(lead, idle, changed);
    if (use.showResult) {
        s.resultReady = true;
        s.faceFollower = s.borrowedBody = s.nearMismatch = s.mismatch = s.knownIdentical = false;
        ResultFollowerFrame(input, hostViewport, *lead);
        return true;
    }
    s.resultReady = false;
    // Runs before the mismatch flags are cleared, because taking over depends on them.
    lead = LeaveUnusedRoles(lead, changed);
    s.mismatch = s.nearMismatch = false;
    if (s.useLeadFaceAi && lead != nullptr) {
        FollowFaceAi(input, *lead, use.askForResult);
    } else if (idle && InstanceRegistry().size() > 1) {
        // The registry holds this copy as well, so a search needs at least two entries.
        SearchCandidates();
    } else {
        s.ClearRecords();
        s.leadId = 0;
    }
    return false;
}

// Returns a lead fit for use this frame, or null after leaving the roles that depended on it. It
// may set changed when the picture cannot be continued from the lead's state.
SharingPeer* Velvora::UsableLead(bool& changed) {
    SharingState& s = sharing_;
    // The lead must still be there, on this context and ready.
    SharingPeer* lead = SharingLead();
    // The lead is gone and there is no state left to copy, so either role ends in a restart.
    if (s.leadId != 0 && lead == nullptr) {
        s.resultReady = s.useLeadFaceAi = false;
        if (s.resultFollower) {
            s.resultFollower = false;
            changed = true;
        }
        if (s.faceFollower) LeaveFaceFollowing(nullptr, changed);
        s.DropLead();
    }
    // A lead that follows someone itself is no lead.
    if (lead != nullptr && (lead->Sharing().faceFollower || lead->Sharing().resultFollower)) {
        s.resultReady = s.useLeadFaceAi = false;
        if (s.resultFollower) {
            s.resultFollower = false;
            if (!CanTakeOver(lead, changed) || !FullTakeOver(*lead)) changed = true;
        }
        if (s.faceFollower) LeaveFaceFollowing(lead, changed);
        s.DropLead();
        lead = nullptr;
    }
    return lead;
}

// Prefers the lead's finished result, then its face AI, then neither. Both need an idle, unchanged
// copy without a mismatch and a lead that has drawn since this copy's previous frame. The result
// also needs equal settings and an exact picture on both sides.
Velvora::LeadUse Velvora::ChooseLeadUse(const SharingPeer* lead, bool idle, bool changed) {
    SharingState& s = sharing_;
    LeadUse use;
    s.useLeadFaceAi = false;
    if (lead == nullptr) return use;
    const SharingState& l = lead->Sharing();
    const TwinRecord* record = s.FindRecord(lead->Id());
    const int32_t moving = record != nullptr ? record->identicalMoving : 0;
    const int32_t still = record != nullptr ? record->identicalStill : 0;
    const bool sameSettings = s.allHash == l.allHash;
    const bool noMismatch = !s.mismatch && !s.nearMismatch;
    // If the lead drew as 8 and this copy's previous frame was 7, the lead has a fresh frame; if
    // its serial is still 6, it has not drawn again.
    const bool leadIsNewer = lead->Serial() > previousSerial_;
    const bool bothExact = lead->Exact() && exact_;
    // Its finished result, when it captured this frame's.
    use.showResult = sameSettings && bothExact && idle && !changed && noMismatch && moving >= kShareAfterFrames &&
                     l.capturedAt == lead->Serial() && leadIsNewer;
    // A request needs no fresh frame from the lead, since it is about a later capture. While it
    // stands, a copy already following the face AI goes on, but one that is not does not start.
    use.askForResult = !use.showResult && sameSettings && bothExact && idle && moving >= kShareAfterFrames;
    // Else its face AI.
    if (!use.showResult && idle && !changed && noMismatch && s.faceHash == l.faceHash && leadIsNewer)
        s.useLeadFaceAi =
            s.faceFollower || (!use.askForResult && (moving >= kShareAfterFrames || still >= kShareStillFrames));
    return use;
}

// Leaves roles that this frame does not use and returns the lead still in use, or null.
SharingPeer* Velvora::LeaveUnusedRoles(SharingPeer* lead, bool& changed) {
    SharingState& s = sharing_;
    // A result follower that does not share this frame takes the lead's state over.
    if (s.resultFollower) {
        s.resultFollower = false;
        // A result follower has no current state of its own, so it needs the whole of the lead's.
        // If that works and the lead's face AI is usable, it steps down to face following and
        // keeps the lead; else it drops it.
        const bool continued = CanTakeOver(lead, changed) && FullTakeOver(*lead);
        if (!continued) changed = true;
        if (!continued || !s.useLeadFaceAi) {
            s.DropLead();
            lead = nullptr;
        }
    }
    // A face-AI follower that stops using the lead's face AI.
    if (s.faceFollower && !s.useLeadFaceAi) {
        LeaveFaceFollowing(lead, changed);
        lead = nullptr;
    }
    return lead;
}

// Uses the lead's faces while this copy goes on drawing its own beauty passes.
void Velvora::FollowFaceAi(const FrameInput& input, SharingPeer& lead, bool askForResult) {
    SharingState& s = sharing_;
    const TwinRecord* record = s.FindRecord(lead.Id());
    // Tested before faceFollower is set, so the beauty history is copied once, on the first
    // following frame.
    if (!s.faceFollower) HistoryTakeOver(lead);
    // Stays true until following ends. Until then the comparison runs with the guard on.
    if (!s.knownIdentical) s.knownIdentical = record != nullptr && record->identicalMoving >= kShareAfterFrames;
    stats_.faceAiUsedFrames += 1;
    s.faceFollower = true;
    if (askForResult) lead.AskForResult();
    SharingPeer* list[1] = {&lead};
    CompareWith(input, list, 1, true, true, !s.knownIdentical);
}

// Collects up to eight possible leads, tidies the records and chooses a lead from comparisons
// already counted. A choice is used as a lead from the next DecideSharing on; this frame still
// draws its own work.
void Velvora::SearchCandidates() {
    SharingState& s = sharing_;
    SharingPeer* candidates[8];
    int32_t count = 0;
    for (SharingPeer* other : InstanceRegistry()) {
        if (other == this || other->Context() != context_ || !other->GlReady()) continue;
        const SharingState& o = other->Sharing();
        if (o.faceHash != s.faceHash || o.faceFollower || o.resultFollower) continue;
        // A candidate must have drawn since this copy's previous frame and have at least 60 stable
        // frames behind it.
        if (other->Serial() <= previousSerial_ || other->StableFrames() <= 59) continue;
        // A lead that tracks fewer faces would make this copy lose some.
        if (other->Tracker().FaceCount() < tracker_.FaceCount()) continue;
        if (count < 8) {
            candidates[count++] = other;
            continue;
        }
        // With the list full, the candidate that drew longest ago gives way to a newer one: serial
        // 52 replaces 40, while 38 is left out.
        int32_t oldest = 0;
        for (int32_t i = 1; i < 8; ++i)
            if (candidates[i]->Serial() < candidates[oldest]->Serial()) oldest = i;
        if (other->Serial() > candidates[oldest]->Serial()) candidates[oldest] = other;
    }
    // Clearing a record that is no longer listed makes its copy start its run of identical
    // pictures again if it comes back.
    for (TwinRecord& record : s.records) {
        bool listed = false;
        for (int32_t i = 0; i < count; ++i) listed = listed || candidates[i]->Id() == record.id;
        if (!listed) record = TwinRecord{};
    }
    // Published for the other copies: the test below passes over a candidate whose own value is
    // not 0, since it has counted matches with a possible lead itself.
    s.candidateMaximum = 0;
    for (int32_t i = 0; i < count; ++i) {
        const TwinRecord* record = s.Record(candidates[i]->Id());
        if (record != nullptr) s.candidateMaximum = std::max(s.candidateMaximum, record->identicalMoving);
    }
    const SharingPeer* chosen = nullptr;
    for (int32_t i = 0; i < count; ++i) {
        const SharingPeer* c = candidates[i];
        const SharingState& o = c->Sharing();
        const TwinRecord* record = s.FindRecord(c->Id());
        if (record == nullptr || record->identicalMoving < kShareAfterFrames) continue;
        if (o.resultReady || o.useLeadFaceAi || o.candidateMaximum != 0) continue;
        // Among equals the lowest serial wins, the candidate that drew earliest.
        if (chosen == nullptr || c->Serial() < chosen->Serial()) chosen = c;
    }
    // Second choice, from still pictures. Requiring a lower id keeps two copies from choosing each
    // other: 3 may follow 2, but 2 does not follow 3.
    if (chosen == nullptr)
        for (int32_t i = 0; i < count; ++i) {
            const SharingPeer* c = candidates[i];
            const TwinRecord* record = s.FindRecord(c->Id());
            if (record == nullptr || record->identicalStill < kShareStillFrames || c->Id() >= id_) continue;
            if (chosen == nullptr || c->Id() < chosen->Id()) chosen = c;
        }
    s.leadId = chosen != nullptr ? chosen->Id() : 0;
    // Ids rather than pointers are kept for MatchAtFrameEnd, which looks them up again.
    for (int32_t i = 0; i < count; ++i) candidateIds_[i] = candidates[i]->Id();
    candidateCount_ = count;
}

// Shows the lead's finished picture in place of this copy's own passes. The comparison goes on, so
// a picture that starts to differ is noticed and ends the sharing.
void Velvora::ResultFollowerFrame(const FrameInput& input, const int32_t hostViewport[4], SharingPeer& lead) {
    SharingState& s = sharing_;
    s.resultFollower = true;
    // Showing the lead's result needs none of this copy's own work: the take
    // over at the end makes again what the lead's state is copied into.
    tracker_.ReleaseNetworks();
    body_.ReleaseWork();
    beauty_.MutableTargets().ReleaseTextures();
    // Asked again on each shown frame, so that the lead has a reason to capture its next one.
    lead.AskForResult();
    stats_.shownResultFrames += 1;
    CountActivity(s, false);
    SharingPeer* list[1] = {&lead};
    // Comes before Show, which is given the comparison's reduction texture.
    CompareWith(input, list, 1, true, false, false);
    const ScopedKeep keep(kKeepTarget);
    capture_.Show(lead.ResultTexture(), input.texture, match_.ReductionTexture(), hostViewport, true, quad_);
    MaybeWriteStatusLine(input, lead.Tracker());
}

// Compares this copy with the candidates of this frame's search and asks a chosen lead for its
// result once enough moving pictures matched.
void Velvora::MatchAtFrameEnd(const FrameInput& input) {
    SharingState& s = sharing_;
    if (candidateCount_ == 0) return;
    SharingPeer* others[8];
    int32_t count = 0;
    bool allDiffer = true;
    for (int32_t i = 0; i < candidateCount_; ++i) {
        SharingPeer* other = FindInstance(candidateIds_[i]);
        // A candidate may have been unlisted since the search.
        if (other == nullptr) continue;
        others[count++] = other;
        const TwinRecord* record = s.FindRecord(candidateIds_[i]);
        allDiffer = allDiffer && record != nullptr && record->differing > 59;
    }
    if (count == 0) return;
    // Comparing gets rarer when each candidate has differed at least 60 times in a row, or after
    // eight still readbacks. It then happens once in 16 frames, offset by the slot: slot 3
    // compares at frames 13 and 29.
    const bool sparse = allDiffer || s.stillReadbacks > 7;
    if (!sparse || (slot_ + frames_) % 16 == 0) CompareWith(input, others, count, false, false, false);
    SharingPeer* lead = SharingLead();
    if (lead == nullptr) return;
    const TwinRecord* record = s.FindRecord(lead->Id());
    if (s.allHash == lead->Sharing().allHash && exact_ && lead->Exact() && record != nullptr &&
        record->identicalMoving >= kShareAfterFrames)
        lead->AskForResult();
}

// Continues from the lead's tracker, body and beauty state, for a copy that showed finished
// results. The targets it released are made again by the copy. A failed beauty copy only
// invalidates that history; a failed tracker or body makes the whole takeover fail.
bool Velvora::FullTakeOver(const SharingPeer& other) {
    if (!glReady_ || !other.GlReady() || &other == this) return false;
    const ScopedKeep keep(kKeepTarget);
    const bool ok = tracker_.Adopt(other.Tracker()) && body_.AdoptFrom(other.Body());
    if (ok) {
        CopyBeautyHistory(other.BeautyHistory(), beauty_.MutableTargets(), true);
        stableFrames_ = other.StableFrames();
    }
    return ok;
}

// Continues from the lead's tracker, for a copy that followed its face AI. Beauty is left alone,
// because the follower kept drawing its own.
bool Velvora::FaceTakeOver(const SharingPeer& other) {
    if (!glReady_ || !other.GlReady() || &other == this) return false;
    const ScopedKeep keep(kKeepTarget);
    bool ok = tracker_.Adopt(other.Tracker());
    // A follower that showed the lead's body mask goes on from it.
    if (ok && sharing_.borrowedBody) {
        // Without a valid mask on the lead there is nothing to continue, so this copy's mask is
        // reset.
        if (other.Body().MaskValid()) ok = body_.AdoptFrom(other.Body());
        else body_.ResetMask();
    }
    if (ok) stableFrames_ = other.StableFrames();
    return ok;
}

// Leaves out the coefficients, so the guided filter's history starts afresh in the follower.
void Velvora::HistoryTakeOver(const SharingPeer& other) {
    const ScopedKeep keep(kKeepTarget);
    CopyBeautyHistory(other.BeautyHistory(), beauty_.MutableTargets(), false);
}

// Must run while this copy is GL-ready and still holds its textures, since the followers copy from
// them.
void Velvora::HandOverFollowers() {
    // A leadId of 0 means no lead, so an id of 0 would match copies that follow nobody.
    if (id_ == 0) return;
    for (SharingPeer* follower : InstanceRegistry())
        if (follower != this && follower->Sharing().leadId == id_) follower->LeadLeaves(*this);
}

// Called on a follower when its lead goes away. It takes over as much as its role needs.
void Velvora::LeadLeaves(const SharingPeer& lead) {
    SharingState& f = sharing_;
    bool ok = lead.GlReady() && glReady_ && f.geometryHash == lead.Sharing().geometryHash;
    if (ok && f.resultFollower) ok = FullTakeOver(lead);
    else if (ok && f.faceFollower) ok = FaceTakeOver(lead);
    // Outside this copy's frame there is no changed flag to set, so the restart is left for its
    // next frame.
    if (!ok) resetRequest_ = true;
    f.resultFollower = f.faceFollower = f.borrowedBody = f.knownIdentical = false;
    f.DropLead();
}

void Velvora::ReleaseSharing() {
    match_.Release();
    capture_.Release();
    // Serials start at 1, so -1 cannot match one and no copy takes the released capture for a
    // current result.
    sharing_.capturedAt = -1;
    sharing_.resultFollower = sharing_.faceFollower = false;
    sharing_.DropLead();
    candidateCount_ = 0;
    match_.ReleaseProgram();
    capture_.ReleaseProgram();
}
