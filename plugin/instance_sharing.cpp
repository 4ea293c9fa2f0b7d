// Sharing work between copies of the effect that show the same picture on one
// GL context: choosing a lead, following its face AI or showing its finished
// result, and leaving either role by taking the lead's state over so that the
// picture does not jump.
#include <algorithm>
#include <cmath>

#include "gpu/gl.h"
#include "plugin/frame_input.h"
#include "plugin/identity_hash.h"
#include "plugin/instance_registry.h"
#include "plugin/velvora.h"

namespace {

bool Differs(float value) { return value != 0.f || std::isnan(value); }

// Copies the temporal beauty state between face-slot targets for the same slot
// count; with coefficients also the guided-filter pair.
void CopyBeautyHistory(const FaceSlotTargets& from, FaceSlotTargets& to, bool coefficients) {
    if (to.slots <= 0 || to.slots != from.slots) {
        to.denoiseHistoryValid = to.modelExists = to.coefficientHistoryValid = false;
        return;
    }
    // Targets are made at a copy's first face. One that has drawn no face has
    // only cleared history to give, as if its targets existed; one that takes
    // a history in makes its targets now.
    bool ok = from.Exists();
    if (!ok) to.DestroyTextures();
    ok = ok && to.Allocate();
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

void Velvora::ComputeIdentityHashes(const FrameInput& input) {
    uint64_t geometry = HashInt(kIdentityHashStart, input.width);
    geometry = HashInt(geometry, input.height);
    geometry = HashFloat(geometry, input.maxUV[0]);
    geometry = HashFloat(geometry, input.maxUV[1]);
    uint64_t face = geometry;
    for (ParamIndex index : {kMaxFaceNumber, kFaceSize, kHeadWay, kAntiFlicker, kAllSkin})
        face = HashFloat(face, values_[index]);
    uint64_t body = geometry;
    for (ParamIndex index : {kHeadWay, kSmoothModel, kBlurLevel}) body = HashFloat(body, values_[index]);
    body = HashInt(body, beauty_.Slots());
    // What the body module works out for the frame: a copy that borrows it needs the same.
    body = HashInt(body, BodySkinWanted() ? 1 : 0);
    body = HashInt(body, MatteWanted() ? 1 : 0);
    uint64_t all = geometry;
    for (uint32_t i = 0; i < kParamCount; ++i) all = HashFloat(all, values_[i]);
    sharing_.geometryHash = geometry;
    sharing_.faceHash = face;
    sharing_.bodyHash = body;
    sharing_.allHash = all;
}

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
            if (record == nullptr) continue;
            if (Differs(reading.LargestDifference(j))) {
                record->differing += 1;
                record->identicalMoving = record->identicalStill = 0;
                if (reading.followerCheck && reading.ids[j] == s.leadId) {
                    if (reading.faceMode && reading.guard && reading.ClearlyDiffering(j) <= kNearMismatchSamples)
                        s.nearMismatch = true;
                    else
                        s.mismatch = true;
                }
                continue;
            }
            record->differing = 0;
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

void Velvora::CompareWith(const FrameInput& input, Velvora* const* others, int32_t count, bool followerCheck,
                          bool faceMode, bool guard) {
    uint32_t grids[8], ids[8];
    count = count > 8 ? 8 : count;
    for (int32_t i = 0; i < count; ++i) {
        grids[i] = others[i]->tracker_.GridTexture();
        ids[i] = others[i]->id_;
    }
    MatchFlags flags;
    flags.followerCheck = followerCheck;
    flags.faceMode = faceMode;
    flags.guard = guard;
    match_.Compare(tracker_, input, grids, ids, count, flags);
}

Velvora* Velvora::SharingLead() const {
    if (sharing_.leadId == 0) return nullptr;
    Velvora* lead = FindInstance(sharing_.leadId);
    if (lead == nullptr || lead == this || lead->context_ != context_ || !lead->glReady_) return nullptr;
    return lead;
}

void Velvora::LeaveFaceFollowing(Velvora* lead, bool& changed) {
    SharingState& s = sharing_;
    const bool canTakeOver =
        lead != nullptr && !changed && s.geometryHash == lead->sharing_.geometryHash && !s.mismatch;
    if (!canTakeOver || !FaceTakeOver(*lead)) changed = true;
    s.DropLead();
    s.knownIdentical = s.borrowedBody = s.faceFollower = false;
}

bool Velvora::DecideSharing(const FrameInput& input, const int32_t hostViewport[4], bool& changed) {
    SharingState& s = sharing_;
    candidateCount_ = 0;
    const bool idle = Idle();

    // 1. The lead must still be there, on this context and ready.
    Velvora* lead = SharingLead();
    if (s.leadId != 0 && lead == nullptr) {
        s.resultReady = s.useLeadFaceAi = false;
        if (s.resultFollower) {
            s.resultFollower = false;
            changed = true;
        }
        if (s.faceFollower) LeaveFaceFollowing(nullptr, changed);
        s.DropLead();
    }
    // 2. A lead that follows someone itself is no lead.
    if (lead != nullptr && (lead->sharing_.faceFollower || lead->sharing_.resultFollower)) {
        s.resultReady = s.useLeadFaceAi = false;
        if (s.resultFollower) {
            s.resultFollower = false;
            const bool canTakeOver = !changed && s.geometryHash == lead->sharing_.geometryHash && !s.mismatch;
            if (!canTakeOver || !FullTakeOver(*lead)) changed = true;
        }
        if (s.faceFollower) LeaveFaceFollowing(lead, changed);
        s.DropLead();
        lead = nullptr;
    }

    bool shareResult = false, identical30 = false;
    s.useLeadFaceAi = false;
    if (lead != nullptr) {
        const TwinRecord* record = s.FindRecord(lead->id_);
        const int32_t moving = record != nullptr ? record->identicalMoving : 0;
        const int32_t still = record != nullptr ? record->identicalStill : 0;
        const bool sameSettings = s.allHash == lead->sharing_.allHash;
        const bool noMismatch = !s.mismatch && !s.nearMismatch;
        const bool leadIsNewer = lead->serial_ > previousSerial_;
        // 3. Result sharing.
        shareResult = sameSettings && lead->exact_ && idle && exact_ && !changed && noMismatch &&
                      moving >= kShareAfterFrames && lead->sharing_.capturedAt == lead->serial_ && leadIsNewer;
        identical30 = !shareResult && sameSettings && lead->exact_ && exact_ && idle && moving >= kShareAfterFrames;
        // 4. Face-AI sharing.
        if (!shareResult && idle && !changed && noMismatch && s.faceHash == lead->sharing_.faceHash && leadIsNewer)
            s.useLeadFaceAi =
                s.faceFollower || (!identical30 && (moving >= kShareAfterFrames || still >= kShareStillFrames));
        if (shareResult) {
            s.resultReady = true;
            s.faceFollower = s.borrowedBody = s.nearMismatch = s.mismatch = s.knownIdentical = false;
            ResultFollowerFrame(input, hostViewport, *lead);
            return true;
        }
    }
    s.resultReady = false;

    // 5. A result follower that does not share this frame takes the lead's state over.
    if (s.resultFollower) {
        s.resultFollower = false;
        const bool canTakeOver =
            lead != nullptr && !changed && s.geometryHash == lead->sharing_.geometryHash && !s.mismatch;
        const bool continued = canTakeOver && FullTakeOver(*lead);
        if (!continued) changed = true;
        if (!continued || !s.useLeadFaceAi) {
            s.DropLead();
            lead = nullptr;
        }
    }
    // 7. A face-AI follower that stops using the lead's face AI.
    if (s.faceFollower && !s.useLeadFaceAi) {
        LeaveFaceFollowing(lead, changed);
        lead = nullptr;
    }
    // 8.
    s.mismatch = s.nearMismatch = false;

    // 9. Entering or staying in face-AI following.
    if (s.useLeadFaceAi && lead != nullptr) {
        const TwinRecord* record = s.FindRecord(lead->id_);
        if (!s.faceFollower) HistoryTakeOver(*lead);
        if (!s.knownIdentical) s.knownIdentical = record != nullptr && record->identicalMoving >= kShareAfterFrames;
        stats_.faceAiUsedFrames += 1;
        s.faceFollower = true;
        if (identical30) lead->sharing_.askedAt = lead->frames_;
        Velvora* list[1] = {lead};
        CompareWith(input, list, 1, true, true, !s.knownIdentical);
        return false;
    }
    // 10. Looking for a lead.
    if (idle && InstanceRegistry().size() > 1) {
        SearchCandidates();
    } else {
        s.ClearRecords();
        s.leadId = 0;
    }
    return false;
}

void Velvora::SearchCandidates() {
    SharingState& s = sharing_;
    Velvora* candidates[8];
    int32_t count = 0;
    for (Velvora* other : InstanceRegistry()) {
        if (other == this || other->context_ != context_ || !other->glReady_) continue;
        const SharingState& o = other->sharing_;
        if (o.faceHash != s.faceHash || o.faceFollower || o.resultFollower) continue;
        if (other->serial_ <= previousSerial_ || other->stableFrames_ <= 59) continue;
        if (other->tracker_.FaceCount() < tracker_.FaceCount()) continue;
        if (count < 8) {
            candidates[count++] = other;
            continue;
        }
        int32_t oldest = 0;
        for (int32_t i = 1; i < 8; ++i)
            if (candidates[i]->serial_ < candidates[oldest]->serial_) oldest = i;
        if (other->serial_ > candidates[oldest]->serial_) candidates[oldest] = other;
    }
    for (TwinRecord& record : s.records) {
        bool listed = false;
        for (int32_t i = 0; i < count; ++i) listed = listed || candidates[i]->id_ == record.id;
        if (!listed) record = TwinRecord{};
    }
    s.candidateMaximum = 0;
    for (int32_t i = 0; i < count; ++i) {
        const TwinRecord* record = s.Record(candidates[i]->id_);
        if (record != nullptr) s.candidateMaximum = std::max(s.candidateMaximum, record->identicalMoving);
    }
    Velvora* chosen = nullptr;
    for (int32_t i = 0; i < count; ++i) {
        Velvora* c = candidates[i];
        const TwinRecord* record = s.FindRecord(c->id_);
        if (record == nullptr || record->identicalMoving < kShareAfterFrames) continue;
        if (c->sharing_.resultReady || c->sharing_.useLeadFaceAi || c->sharing_.candidateMaximum != 0) continue;
        if (chosen == nullptr || c->serial_ < chosen->serial_) chosen = c;
    }
    if (chosen == nullptr)
        for (int32_t i = 0; i < count; ++i) {
            Velvora* c = candidates[i];
            const TwinRecord* record = s.FindRecord(c->id_);
            if (record == nullptr || record->identicalStill < kShareStillFrames || c->id_ >= id_) continue;
            if (chosen == nullptr || c->id_ < chosen->id_) chosen = c;
        }
    s.leadId = chosen != nullptr ? chosen->id_ : 0;
    for (int32_t i = 0; i < count; ++i) candidateIds_[i] = candidates[i]->id_;
    candidateCount_ = count;
}

void Velvora::ResultFollowerFrame(const FrameInput& input, const int32_t hostViewport[4], Velvora& lead) {
    SharingState& s = sharing_;
    s.resultFollower = true;
    // Showing the lead's result needs none of this copy's own work: the take
    // over at the end makes again what the lead's state is copied into.
    tracker_.ReleaseNetworks();
    body_.ReleaseWork();
    beauty_.MutableTargets().DestroyTextures();
    lead.sharing_.askedAt = lead.frames_;
    stats_.shownResultFrames += 1;
    CountActivity(s, false);
    Velvora* list[1] = {&lead};
    CompareWith(input, list, 1, true, false, false);
    const SavedTarget saved = SavedTarget::Current();
    glViewport(hostViewport[0], hostViewport[1], hostViewport[2], hostViewport[3]);
    capture_.Show(lead.capture_.Texture(), input.texture, match_.ReductionTexture(), hostViewport, true, quad_);
    facesToDraw_ = lead.facesToDraw_;
    MaybeWriteStatusLine(input, lead.tracker_);
    saved.Restore();
}

void Velvora::MatchAtFrameEnd(const FrameInput& input) {
    SharingState& s = sharing_;
    if (candidateCount_ == 0) return;
    Velvora* others[8];
    int32_t count = 0;
    bool allDiffer = true;
    for (int32_t i = 0; i < candidateCount_; ++i) {
        Velvora* other = FindInstance(candidateIds_[i]);
        if (other == nullptr) continue;
        others[count++] = other;
        const TwinRecord* record = s.FindRecord(candidateIds_[i]);
        allDiffer = allDiffer && record != nullptr && record->differing > 59;
    }
    if (count == 0) return;
    const bool sparse = allDiffer || s.stillReadbacks > 7;
    if (!sparse || (slot_ + frames_) % 16 == 0) CompareWith(input, others, count, false, false, false);
    Velvora* lead = SharingLead();
    if (lead == nullptr) return;
    const TwinRecord* record = s.FindRecord(lead->id_);
    if (s.allHash == lead->sharing_.allHash && exact_ && lead->exact_ && record != nullptr &&
        record->identicalMoving >= kShareAfterFrames)
        lead->sharing_.askedAt = lead->frames_;
}

bool Velvora::FullTakeOver(const Velvora& other) {
    if (!glReady_ || !other.glReady_ || &other == this) return false;
    const SavedTarget saved = SavedTarget::Current();
    const bool ok = tracker_.Adopt(other.tracker_) && body_.AdoptFrom(other.body_);
    if (ok) {
        CopyBeautyHistory(other.beauty_.Targets(), beauty_.MutableTargets(), true);
        stableFrames_ = other.stableFrames_;
    }
    saved.Restore();
    return ok;
}

bool Velvora::FaceTakeOver(const Velvora& other) {
    if (!glReady_ || !other.glReady_ || &other == this) return false;
    const SavedTarget saved = SavedTarget::Current();
    bool ok = tracker_.Adopt(other.tracker_);
    // A follower that showed the lead's body mask goes on from it.
    if (ok && sharing_.borrowedBody) {
        if (other.body_.MaskValid()) ok = body_.AdoptFrom(other.body_);
        else body_.ResetMask();
    }
    if (ok) stableFrames_ = other.stableFrames_;
    saved.Restore();
    return ok;
}

void Velvora::HistoryTakeOver(const Velvora& other) {
    const SavedTarget saved = SavedTarget::Current();
    CopyBeautyHistory(other.beauty_.Targets(), beauty_.MutableTargets(), false);
    saved.Restore();
}

void Velvora::HandOverFollowers() {
    if (id_ == 0) return;
    for (Velvora* follower : InstanceRegistry()) {
        if (follower == this || follower->sharing_.leadId != id_) continue;
        SharingState& f = follower->sharing_;
        bool ok = glReady_ && follower->glReady_ && f.geometryHash == sharing_.geometryHash;
        if (ok && f.resultFollower) ok = follower->FullTakeOver(*this);
        else if (ok && f.faceFollower) ok = follower->FaceTakeOver(*this);
        if (!ok) follower->resetRequest_ = true;
        f.resultFollower = f.faceFollower = f.borrowedBody = f.knownIdentical = false;
        f.DropLead();
    }
}

void Velvora::ReleaseSharing() {
    match_.Release();
    capture_.Release();
    sharing_.capturedAt = -1;
    sharing_.resultFollower = sharing_.faceFollower = false;
    sharing_.DropLead();
    candidateCount_ = 0;
    match_.ReleaseProgram();
    capture_.ReleaseProgram();
}
