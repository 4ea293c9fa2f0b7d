// Sharing work between copies of the effect that show the same picture on one
// GL context: choosing a lead, following its face AI or showing its finished
// result, and leaving either role by taking the lead's state over so that the
// picture does not jump. Each copy holds one; it reaches its own copy through
// SharingOwner and every other copy only through SharingPeer.
#pragma once
#include <cstdint>

#include "plugin/result_capture.h"
#include "plugin/sharing_owner.h"
#include "plugin/sharing_state.h"
#include "plugin/twin_match.h"

class ScreenQuad;
struct FrameInput;

class CopySharing {
public:
    CopySharing() = default;
    CopySharing(const CopySharing&) = delete;
    CopySharing& operator=(const CopySharing&) = delete;

    bool Create();
    // Everything it holds on the GL context; it follows nobody afterwards.
    void Release();

    // The start of a frame: hashes, finished comparisons, this frame's role.
    // Answers the lead whose finished result this frame showed (the frame is
    // then done but for its status line), else null.
    const SharingPeer* ShareWithCopies(SharingOwner& own, const FrameInput& input, const int32_t hostViewport[4],
                                       const ScreenQuad& quad, bool& changed);
    // The lead whose face AI this frame uses, or null.
    SharingPeer* FaceLead(const SharingOwner& own) const;
    // The end of a frame: the comparison with the candidates and the ask for
    // the lead's result.
    void MatchAtFrameEnd(SharingOwner& own, const FrameInput& input);

    // Counts this copy's turn (active: it ran a face AI with faces); answers
    // how many face-AI runs happened since its previous turn, this one included.
    int32_t CountActivity(bool active);
    // A follower asked for a fresh content box since the last call.
    bool TakeContentRequest();
    // The frame shows the lead's body mask instead of running its own.
    void BorrowBody(bool borrowed) { state_.borrowedBody = borrowed; }
    // "TwinGuard" of the output and composite; leadFaces: the frame shows the lead's faces.
    int32_t TwinGuard(bool leadFaces) const { return !leadFaces ? 0 : (state_.knownIdentical ? 1 : 2); }
    // This frame's comparison, which the same-frame guards read.
    uint32_t ReductionTexture() const { return match_.ReductionTexture(); }

    // The lead's side of result sharing. BeginCapture binds the capture target
    // when a follower asked lately and the picture is exact; false leaves the
    // host's framebuffer for the output. ShowCapture copies the capture into
    // the bound framebuffer and marks it this frame's (serial).
    bool BeginCapture(const SharingOwner& own, int32_t width, int32_t height);
    void ShowCapture(const int32_t hostViewport[4], const ScreenQuad& quad, int64_t serial);

    // What other copies see and ask of this one through its SharingPeer.
    const SharingState& State() const { return state_; }
    uint32_t ResultTexture() const { return capture_.Texture(); }
    void AskForResult(int64_t frames) { state_.askedAt = frames; }
    void RequestContentBox() { state_.contentRequest = true; }
    void LeadLeaves(SharingOwner& own, const SharingPeer& lead);
    // Before this copy goes: its followers take its state over or restart.
    void HandOverFollowers(const SharingPeer& own);

private:
    // How this frame may use its lead.
    struct LeadUse {
        bool showResult = false;    // show the lead's finished result
        bool askForResult = false;  // the result could be shown: ask the lead to capture it
    };

    // Deciding the role (copy_sharing.cpp).
    // The lead whose result this frame showed, else null.
    const SharingPeer* DecideSharing(SharingOwner& own, const FrameInput& input, const int32_t hostViewport[4],
                                     const ScreenQuad& quad, bool& changed);
    // The lead, unless it is gone or follows another copy itself (then its roles are left).
    SharingPeer* UsableLead(SharingOwner& own, bool& changed);
    LeadUse ChooseLeadUse(const SharingOwner& own, const SharingPeer* lead, bool idle, bool changed);
    // Leaves the roles this frame does not keep; answers the lead still followed.
    SharingPeer* LeaveUnusedRoles(SharingOwner& own, SharingPeer* lead, bool& changed);
    void FollowFaceAi(SharingOwner& own, const FrameInput& input, SharingPeer& lead, bool askForResult);
    void ResultFollowerFrame(SharingOwner& own, const FrameInput& input, const int32_t hostViewport[4],
                             const ScreenQuad& quad, SharingPeer& lead);
    // Lists the candidates for a lead, keeps their records and chooses the lead among them.
    void SearchCandidates(const SharingOwner& own);
    // The other copies on this context that could lead this one, at most
    // eight (the newest when more qualify); answers their count.
    int32_t GatherCandidates(const SharingOwner& own, SharingPeer* candidates[8]) const;
    const SharingPeer* ChooseLead(const SharingOwner& own, SharingPeer* const* candidates, int32_t count) const;
    // The listed lead, when it is on this context and ready.
    SharingPeer* SharingLead(const SharingOwner& own) const;
    // No follower asked for this copy's result in its last five frames.
    bool Idle(const SharingOwner& own) const { return own.Frames() - state_.askedAt > 4; }

    // The twin comparison (copy_comparison.cpp).
    void ComputeIdentityHashes(const SharingOwner& own, const FrameInput& input);
    void CollectMatchReadbacks();
    void CompareWith(const SharingOwner& own, const FrameInput& input, SharingPeer* const* others, int32_t count,
                     bool followerCheck, bool faceMode, bool guard);

    // Taking the lead's state over (copy_take_over.cpp).
    // The lead's state may replace this copy's: same picture geometry, no mismatch seen.
    bool CanTakeOver(const SharingPeer* lead, bool changed) const;
    void LeaveFaceFollowing(SharingOwner& own, SharingPeer* lead, bool& changed);
    bool FullTakeOver(SharingOwner& own, const SharingPeer& other);
    bool FaceTakeOver(SharingOwner& own, const SharingPeer& other);
    void HistoryTakeOver(SharingOwner& own, const SharingPeer& other);

    SharingState state_;
    TwinMatch match_;
    ResultCapture capture_;
    uint32_t candidateIds_[8] = {};
    int32_t candidateCount_ = 0;
};
