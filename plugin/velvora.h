// The effect instance a host creates for every use of the effect.
#pragma once
#include <cstdint>

#include "beauty/beauty_frame.h"
#include "beauty/beauty_renderer.h"
#include "beauty/output_pass.h"
#include "body/body_skin.h"
#include "face/face_tracker.h"
#include "platform/plugin_base.h"
#include "gpu/screen_quad.h"
#include "plugin/frame_clock.h"
#include "plugin/frame_input.h"
#include "plugin/frame_stats.h"
#include "plugin/param_table.h"
#include "plugin/result_capture.h"
#include "plugin/settings_derivation.h"
#include "plugin/sharing_peer.h"
#include "plugin/sharing_state.h"
#include "plugin/stored_picture.h"
#include "plugin/twin_match.h"

class Velvora : public CFFGLPlugin, public SharingPeer {
public:
    Velvora();
    ~Velvora() override;

    FFResult InitGL(const FFGLViewportStruct* viewport) override;
    FFResult DeInitGL() override;
    char* GetParameterDisplay(unsigned int index) override;
    FFResult SetFloatParameter(unsigned int index, float value) override;
    FFResult SetTextParameter(unsigned int index, const char* text) override;
    float GetFloatParameter(unsigned int index) override;
    char* GetTextParameter(unsigned int index) override;
    FFResult ProcessOpenGL(ProcessOpenGLStruct* frame) override;
    FFResult SetTime(double time) override;

    int Slot() const { return slot_; }
    const BeautyRenderer& Beauty() const { return beauty_; }
    const FrameStats& Stats() const { return stats_; }

    // What other copies see of this one (sharing_peer.h).
    uint32_t Id() const override { return id_; }
    void* Context() const override { return context_; }
    bool GlReady() const override { return glReady_; }
    const SharingState& Sharing() const override { return sharing_; }
    int64_t Serial() const override { return serial_; }
    bool Exact() const override { return exact_; }
    int64_t StableFrames() const override { return stableFrames_; }
    const FaceTracker& Tracker() const override { return tracker_; }
    const BodySkin& Body() const override { return body_; }
    bool BodyRanThisFrame() const override { return bodySerial_ == serial_; }
    const FaceSlotTargets& BeautyHistory() const override { return beauty_.Targets(); }
    uint32_t ResultTexture() const override { return capture_.Texture(); }
    void AskForResult() override { sharing_.askedAt = frames_; }
    void RequestContentBox() override { sharing_.contentRequest = true; }
    void LeadLeaves(const SharingPeer& lead) override;

private:
    friend struct TestSeam;  // reaches the output pass for a reference drawing

    // The frame as a list of phases (frame_driver.cpp).
    bool RunFrame(const struct FrameInput& input, const int32_t hostViewport[4]);
    // Times the frame; true when the picture size changed or the clock restarted.
    bool ClockFrame(const FrameInput& input);
    // Counts and numbers the frame; a pending reset request sets changed.
    void NumberFrame(const FrameInput& input, const int32_t hostViewport[4], bool& changed);
    // Runs this instance's face AI, or uses the lead's; answers the tracker whose faces the frame shows.
    const FaceTracker& RunFaceAi(const FrameInput& input, const SharingPeer* lead, bool changed);
    BeautyFrame PrepareBeauty(const FrameInput& input, const FaceTracker& faces, bool changed);
    // The output pass, the composite and the matte, into the host's framebuffer
    // or first into the capture other copies show.
    void DrawOutput(const FrameInput& input, const int32_t hostViewport[4], const BeautyFrame& beauty,
                    const BodySkinInputs& body, const FaceTracker& faces, bool leadFaces);
    // The whole-body skin step of a frame; answers the picture passes' body inputs.
    // lead: the copy whose face AI this frame shows, or null.
    BodySkinInputs RunBodySkin(const struct FrameInput& input, const BeautySettings& settings, SharingPeer* lead,
                               bool changed);
    BodySkinInputs BodyInputs(const BodySkin& body, const BeautySettings& settings) const;
    // The person matte into the alpha of the bound framebuffer, over
    // destination; faces: the tracker whose faces this frame shows.
    void DrawMatte(const FrameInput& input, const FaceTracker& faces, const int32_t destination[4]) const;
    void MaybeWriteStatusLine(const FrameInput& input, const FaceTracker& used);

    // Sharing work with other copies on the same context (instance_sharing.cpp).
    // True when this frame showed the lead's result and is done.
    bool ShareWithCopies(const FrameInput& input, const int32_t hostViewport[4], bool& changed);
    void ComputeIdentityHashes(const FrameInput& input);
    void CollectMatchReadbacks();
    // True when this frame showed the lead's result and is done.
    bool DecideSharing(const FrameInput& input, const int32_t hostViewport[4], bool& changed);
    // How this frame may use its lead.
    struct LeadUse {
        bool showResult = false;    // show the lead's finished result
        bool askForResult = false;  // the result could be shown: ask the lead to capture it
    };
    // The lead, unless it is gone or follows another copy itself (then its roles are left).
    SharingPeer* UsableLead(bool& changed);
    LeadUse ChooseLeadUse(const SharingPeer* lead, bool idle, bool changed);
    // Leaves the roles this frame does not keep; answers the lead still followed.
    SharingPeer* LeaveUnusedRoles(SharingPeer* lead, bool& changed);
    void FollowFaceAi(const FrameInput& input, SharingPeer& lead, bool askForResult);
    void ResultFollowerFrame(const FrameInput& input, const int32_t hostViewport[4], SharingPeer& lead);
    void SearchCandidates();
    void CompareWith(const FrameInput& input, SharingPeer* const* others, int32_t count, bool followerCheck,
                     bool faceMode, bool guard);
    void MatchAtFrameEnd(const FrameInput& input);
    SharingPeer* SharingLead() const;
    // The lead's state may replace this copy's: same picture geometry, no mismatch seen.
    bool CanTakeOver(const SharingPeer* lead, bool changed) const;
    void LeaveFaceFollowing(SharingPeer* lead, bool& changed);
    bool FullTakeOver(const SharingPeer& other);
    bool FaceTakeOver(const SharingPeer& other);
    void HistoryTakeOver(const SharingPeer& other);
    void HandOverFollowers();
    void ReleaseSharing();
    // No follower asked for this instance's result in its last five frames.
    bool Idle() const { return frames_ - sharing_.askedAt > 4; }

    float values_[kParamCount];
    FrameSettings settings_;  // derived from values_ at the start of each frame
    int slot_ = -1;
    uint32_t id_ = 0;
    void* context_ = nullptr;
    bool glReady_ = false;
    bool resetRequest_ = false;

    FrameClock clock_;
    int32_t previousWidth_ = 0;
    int32_t previousHeight_ = 0;
    int64_t frames_ = 0;
    int64_t serial_ = 0;
    int64_t previousSerial_ = 0;
    int64_t stableFrames_ = 0;
    bool viewportMatches_ = false;  // the host viewport has the picture's size
    bool exact_ = false;  // viewport has the picture's size and it may be shared texel for texel

    ScreenQuad quad_;
    StoredPicture storedPicture_;
    OutputPass outputPass_;
    FaceTracker tracker_;
    BeautyRenderer beauty_;
    // The face AI's results for this frame, filled by the face tracker (or the
    // lead's) before the beauty passes; no rows while nothing is tracked.
    BeautyFaces faces_;

    SharingState sharing_;
    TwinMatch match_;
    ResultCapture capture_;
    uint32_t candidateIds_[8] = {};
    int32_t candidateCount_ = 0;
    FrameStats stats_;
    BodySkin body_;
    int64_t bodySerial_ = -1;  // the serial of the last frame that ran the body skin
    const BodySkin* shownBody_ = nullptr;  // the body module this frame shows (own or the lead's)
};
