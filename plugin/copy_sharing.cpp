// Deciding each frame's role among the copies: result follower, face-AI
// follower or none, with the lead and the candidates for it.
#include "plugin/copy_sharing.h"

#include <algorithm>

#include "beauty/face_slot_targets.h"
#include "body/body_skin.h"
#include "face/face_tracker.h"
#include "gpu/scoped_keep.h"
#include "plugin/frame_input.h"
#include "plugin/frame_stats.h"
#include "plugin/instance_registry.h"

// Decides once a frame whether this copy shows another copy's finished picture, uses its face AI,
// or works alone and looks for a lead. Input hashes and finished comparisons come first, because
// the decision rests on them. The lead is kept as an id and looked up in the registry, so one that
// has gone is noticed. Other copies read the flags in state_ through SharingPeer to avoid
// following a follower. Leaving a role tries to take over the lead's state; when that fails, the
// changed flag is raised.
bool CopySharing::Create() { return match_.CreateProgram() && capture_.CreateProgram(); }

void CopySharing::Release() {
    match_.Release();
    capture_.Release();
    // Followers show this copy's result only while capturedAt equals its serial, so the mark must
    // go together with the texture.
    state_.capturedAt = -1;
    state_.resultFollower = state_.faceFollower = false;
    state_.DropLead();
    candidateCount_ = 0;
    match_.ReleaseProgram();
    capture_.ReleaseProgram();
}

const SharingPeer* CopySharing::ShareWithCopies(SharingOwner& own, const FrameInput& input,
                                                const int32_t hostViewport[4], const ScreenQuad& quad,
                                                bool& changed) {
    ComputeIdentityHashes(own, input);
    CollectMatchReadbacks();
    return DecideSharing(own, input, hostViewport, quad, changed);
}

// The flag is this frame's decision, but the lead is looked up again, so one that has gone since
// gives null.
SharingPeer* CopySharing::FaceLead(const SharingOwner& own) const {
    return state_.useLeadFaceAi ? SharingLead(own) : nullptr;
}

// The leading :: picks the free function, which this member of the same name would otherwise hide.
int32_t CopySharing::CountActivity(bool active) { return ::CountActivity(state_, active); }

// Reading clears the request, so several requests between two calls are answered once.
bool CopySharing::TakeContentRequest() {
    const bool asked = state_.contentRequest;
    state_.contentRequest = false;
    return asked;
}

bool CopySharing::BeginCapture(const SharingOwner& own, int32_t width, int32_t height) {
    // Asked at frame 100, this holds for frames 100 to 104 and ends at 105. Idle() is the exact
    // opposite of the first test, so a copy whose result is wanted takes no following role itself.
    const bool wanted = own.Frames() - state_.askedAt < 5 && own.Exact();
    const bool captured = wanted && capture_.Begin(width, height);
    if (!wanted) capture_.Skip();
    return captured;
}

void CopySharing::ShowCapture(const int32_t hostViewport[4], const ScreenQuad& quad, int64_t serial) {
    capture_.Show(capture_.Texture(), 0, 0, hostViewport, false, quad);
    // A follower compares this mark with the lead's serial, so a capture from an earlier frame is
    // not shown as the current one.
    state_.capturedAt = serial;
}

SharingPeer* CopySharing::SharingLead(const SharingOwner& own) const {
    if (state_.leadId == 0) return nullptr;
    SharingPeer* lead = FindInstance(state_.leadId);
    // The lead's textures are used directly, so it must be on the same GL context. The test
    // against own keeps a copy from following itself.
    if (lead == nullptr || lead == &own || lead->Context() != own.Context() || !lead->GlReady()) return nullptr;
    return lead;
}

const SharingPeer* CopySharing::DecideSharing(SharingOwner& own, const FrameInput& input,
                                              const int32_t hostViewport[4], const ScreenQuad& quad, bool& changed) {
    SharingState& s = state_;
    // SearchCandidates alone fills the list here; without this reset a frame that skips it would
    // keep the previous frame's candidates.
    candidateCount_ = 0;
    const bool idle = Idle(own);
    // UsableLead comes before ChooseLeadUse because losing a lead may raise changed, which rules
    // out sharing in this same frame.
    SharingPeer* lead = UsableLead(own, changed);
    const LeadUse use = ChooseLeadUse(own, lead, idle, changed);
    if (use.showResult) {
        s.resultReady = true;
        s.faceFollower = s.borrowedBody = s.nearMismatch = s.mismatch = s.knownIdentical = false;
        ResultFollowerFrame(own, input, hostViewport, quad, *lead);
        return lead;
    }
    s.resultReady = false;
    lead = LeaveUnusedRoles(own, lead, changed);
    // Cleared only now: ChooseLeadUse and the take-over check in CanTakeOver still needed the
    // mismatch found earlier.
    s.mismatch = s.nearMismatch = false;
    // useLeadFaceAi was set before LeaveUnusedRoles, which may have dropped the lead since, so
    // both are tested.
    if (s.useLeadFaceAi && lead != nullptr) {
        FollowFaceAi(own, input, *lead, use.askForResult);
    } else if (idle && InstanceRegistry().size() > 1) {
        // A lead chosen here is first used in the next frame, when UsableLead has checked it
        // again.
        SearchCandidates(own);
    } else {
        s.ClearRecords();
        s.leadId = 0;
    }
    return nullptr;
}

SharingPeer* CopySharing::UsableLead(SharingOwner& own, bool& changed) {
    SharingState& s = state_;
    // The lead must still be there, on this context and ready.
    SharingPeer* lead = SharingLead(own);
    // An id without a usable copy means the lead was lost, not that there was none. No state is
    // left to take over, so a copy that held a role raises changed.
    if (s.leadId != 0 && lead == nullptr) {
        s.resultReady = s.useLeadFaceAi = false;
        if (s.resultFollower) {
            s.resultFollower = false;
            changed = true;
        }
        if (s.faceFollower) LeaveFaceFollowing(own, nullptr, changed);
        s.DropLead();
    }
    // A lead that follows someone itself is no lead.
    if (lead != nullptr && (lead->Sharing().faceFollower || lead->Sharing().resultFollower)) {
        s.resultReady = s.useLeadFaceAi = false;
        if (s.resultFollower) {
            s.resultFollower = false;
            // This lead still exists, so its state can be taken over before it is dropped.
            // FullTakeOver runs only when CanTakeOver agrees.
            if (!CanTakeOver(lead, changed) || !FullTakeOver(own, *lead)) changed = true;
        }
        if (s.faceFollower) LeaveFaceFollowing(own, lead, changed);
        s.DropLead();
        lead = nullptr;
    }
    return lead;
}

CopySharing::LeadUse CopySharing::ChooseLeadUse(const SharingOwner& own, const SharingPeer* lead, bool idle,
                                                bool changed) {
    SharingState& s = state_;
    LeadUse use;
    s.useLeadFaceAi = false;
    if (lead == nullptr) return use;
    const SharingState& l = lead->Sharing();
    // Without a record both counts stay 0, below what starting a role takes.
    const TwinRecord* record = s.FindRecord(lead->Id());
    const int32_t moving = record != nullptr ? record->identicalMoving : 0;
    const int32_t still = record != nullptr ? record->identicalStill : 0;
    const bool sameSettings = s.allHash == l.allHash;
    const bool noMismatch = !s.mismatch && !s.nearMismatch;
    // The lead must have drawn since this copy's previous turn: if that was serial 40, a lead at
    // 41 qualifies and one at 39 holds an older picture.
    const bool leadIsNewer = lead->Serial() > own.PreviousSerial();
    const bool bothExact = lead->Exact() && own.Exact();
    // Its finished result, when it captured this frame's.
    use.showResult = sameSettings && bothExact && idle && !changed && noMismatch && moving >= kShareAfterFrames &&
                     l.capturedAt == lead->Serial() && leadIsNewer;
    // Unlike showResult, this ignores changed and the mismatch flags. It also holds back a new
    // face-AI role, since the whole result may soon be available; a copy already following the
    // face AI keeps that role.
    use.askForResult = !use.showResult && sameSettings && bothExact && idle && moving >= kShareAfterFrames;
    // Else its face AI.
    if (!use.showResult && idle && !changed && noMismatch && s.faceHash == l.faceHash && leadIsNewer)
        s.useLeadFaceAi =
            s.faceFollower || (!use.askForResult && (moving >= kShareAfterFrames || still >= kShareStillFrames));
    return use;
}

SharingPeer* CopySharing::LeaveUnusedRoles(SharingOwner& own, SharingPeer* lead, bool& changed) {
    SharingState& s = state_;
    // A result follower that does not share this frame takes the lead's state over.
    if (s.resultFollower) {
        s.resultFollower = false;
        const bool continued = CanTakeOver(lead, changed) && FullTakeOver(own, *lead);
        if (!continued) changed = true;
        // After a successful take-over the copy may go straight on with the same lead's face AI.
        // Otherwise the null lead sends DecideSharing on to a new search.
        if (!continued || !s.useLeadFaceAi) {
            s.DropLead();
            lead = nullptr;
        }
    }
    // A face-AI follower that stops using the lead's face AI.
    if (s.faceFollower && !s.useLeadFaceAi) {
        LeaveFaceFollowing(own, lead, changed);
        lead = nullptr;
    }
    return lead;
}

void CopySharing::FollowFaceAi(SharingOwner& own, const FrameInput& input, SharingPeer& lead, bool askForResult) {
    SharingState& s = state_;
    const TwinRecord* record = s.FindRecord(lead.Id());
    // Only on the first frame of the role, so it must come before faceFollower is set; repeating
    // it would overwrite the beauty history this copy builds itself.
    if (!s.faceFollower) HistoryTakeOver(own, lead);
    // Once set, this stays for the whole role. A role begun on still frames alone keeps the guard
    // in CompareWith until enough moving frames have matched.
    if (!s.knownIdentical) s.knownIdentical = record != nullptr && record->identicalMoving >= kShareAfterFrames;
    own.OwnStats().faceAiUsedFrames += 1;
    s.faceFollower = true;
    if (askForResult) lead.AskForResult();
    SharingPeer* list[1] = {&lead};
    CompareWith(own, input, list, 1, true, true, !s.knownIdentical);
}

void CopySharing::SearchCandidates(const SharingOwner& own) {
    SharingState& s = state_;
    SharingPeer* candidates[8];
    const int32_t count = GatherCandidates(own, candidates);
    for (TwinRecord& record : s.records) {
        bool listed = false;
        for (int32_t i = 0; i < count; ++i) listed = listed || candidates[i]->Id() == record.id;
        // A copy that drops off the list for even one frame loses its counts and has to prove
        // itself again.
        if (!listed) record = TwinRecord{};
    }
    // Other copies read this in ChooseLead: any value but 0 keeps them from choosing this copy, as
    // it may soon follow someone.
    s.candidateMaximum = 0;
    for (int32_t i = 0; i < count; ++i) {
        const TwinRecord* record = s.Record(candidates[i]->Id());
        if (record != nullptr) s.candidateMaximum = std::max(s.candidateMaximum, record->identicalMoving);
    }
    const SharingPeer* chosen = ChooseLead(own, candidates, count);
    s.leadId = chosen != nullptr ? chosen->Id() : 0;
    // Ids are kept instead of pointers, since a copy may go before the list is used.
    for (int32_t i = 0; i < count; ++i) candidateIds_[i] = candidates[i]->Id();
    candidateCount_ = count;
}

int32_t CopySharing::GatherCandidates(const SharingOwner& own, SharingPeer* candidates[8]) const {
    const SharingState& s = state_;
    int32_t count = 0;
    for (SharingPeer* other : InstanceRegistry()) {
        if (other == &own || other->Context() != own.Context() || !other->GlReady()) continue;
        const SharingState& o = other->Sharing();
        if (o.faceHash != s.faceHash || o.faceFollower || o.resultFollower) continue;
        if (other->Serial() <= own.PreviousSerial() || other->StableFrames() <= 59) continue;
        // A lead with fewer faces would lose some of this copy's: with two here, a copy tracking
        // one is passed over.
        if (other->Tracker().FaceCount() < own.Tracker().FaceCount()) continue;
        if (count < 8) {
            candidates[count++] = other;
            continue;
        }
        // With serials 11 to 18 listed, 19 replaces 11, while 10 would be left out.
        int32_t oldest = 0;
        for (int32_t i = 1; i < 8; ++i)
            if (candidates[i]->Serial() < candidates[oldest]->Serial()) oldest = i;
        if (other->Serial() > candidates[oldest]->Serial()) candidates[oldest] = other;
    }
    return count;
}

const SharingPeer* CopySharing::ChooseLead(const SharingOwner& own, SharingPeer* const* candidates,
                                           int32_t count) const {
    const SharingState& s = state_;
    // First the oldest copy found identical while the picture moved that
    // neither follows nor is about to follow another; else, among those found
    // identical while it stood still, the smallest id below this copy's.
    const SharingPeer* chosen = nullptr;
    for (int32_t i = 0; i < count; ++i) {
        const SharingPeer* c = candidates[i];
        const SharingState& o = c->Sharing();
        const TwinRecord* record = s.FindRecord(c->Id());
        if (record == nullptr || record->identicalMoving < kShareAfterFrames) continue;
        if (o.resultReady || o.useLeadFaceAi || o.candidateMaximum != 0) continue;
        if (chosen == nullptr || c->Serial() < chosen->Serial()) chosen = c;
    }
    if (chosen == nullptr)
        for (int32_t i = 0; i < count; ++i) {
            const SharingPeer* c = candidates[i];
            const TwinRecord* record = s.FindRecord(c->Id());
            // The id order keeps two still copies from choosing each other: of 3 and 7, only 7 can
            // follow 3.
            if (record == nullptr || record->identicalStill < kShareStillFrames || c->Id() >= own.Id()) continue;
            if (chosen == nullptr || c->Id() < chosen->Id()) chosen = c;
        }
    return chosen;
}

void CopySharing::ResultFollowerFrame(SharingOwner& own, const FrameInput& input, const int32_t hostViewport[4],
                                      const ScreenQuad& quad, SharingPeer& lead) {
    SharingState& s = state_;
    s.resultFollower = true;
    // Showing the lead's result needs none of this copy's own work: the take
    // over at the end makes again what the lead's state is copied into.
    own.OwnTracker().ReleaseNetworks();
    own.OwnBody().ReleaseWork();
    own.OwnBeautyHistory().ReleaseTextures();
    // Repeated every frame, because the lead stops capturing five frames after the last request.
    lead.AskForResult();
    own.OwnStats().shownResultFrames += 1;
    ::CountActivity(s, false);
    SharingPeer* list[1] = {&lead};
    // Must precede the drawing, which takes this comparison's reduction texture along with the
    // copy's own input.
    CompareWith(own, input, list, 1, true, false, false);
    const ScopedKeep keep(kKeepTarget);
    capture_.Show(lead.ResultTexture(), input.texture, match_.ReductionTexture(), hostViewport, true, quad);
}

void CopySharing::HandOverFollowers(const SharingPeer& own) {
    // A leadId of 0 means no lead, so an id of 0 here would match every copy that follows nobody.
    if (own.Id() == 0) return;
    // Has to run while this copy's GL objects still exist, since followers copy from them; a
    // follower that cannot restarts.
    for (SharingPeer* follower : InstanceRegistry())
        if (follower != &own && follower->Sharing().leadId == own.Id()) follower->LeadLeaves(own);
}
