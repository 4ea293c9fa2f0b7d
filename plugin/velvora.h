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
#include "plugin/sharing_state.h"
#include "plugin/stored_picture.h"
#include "plugin/twin_match.h"

class Velvora : public CFFGLPlugin {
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

    uint32_t Id() const { return id_; }
    int Slot() const { return slot_; }
    bool GlReady() const { return glReady_; }
    void* Context() const { return context_; }
    float Param(ParamIndex index) const { return values_[index]; }
    const FaceTracker& Tracker() const { return tracker_; }
    FaceTracker& MutableTracker() { return tracker_; }
    int32_t FacesToDraw() const { return facesToDraw_; }
    const BeautyRenderer& Beauty() const { return beauty_; }
    const BodySkin& Body() const { return body_; }
    const SharingState& Sharing() const { return sharing_; }
    const FrameStats& Stats() const { return stats_; }
    // For tests: the output pass, to draw it as the reference (every cell).
    OutputPass& Output() { return outputPass_; }

private:
    bool RunFrame(const struct FrameInput& input, const int32_t hostViewport[4]);
    // The whole-body skin step of a frame; answers the picture passes' body inputs.
    // lead: the copy whose face AI this frame shows, or null.
    BodySkinInputs RunBodySkin(const struct FrameInput& input, const BeautySettings& settings, Velvora* lead,
                               bool changed);
    BodySkinInputs BodyInputs(const BodySkin& body, const BeautySettings& settings) const;
    // Body skin smoothing is asked for: "All Skin" on and some skin treatment.
    bool BodySkinWanted() const;
    // "Alpha" is "Person": the person matte goes into the output's alpha.
    bool MatteWanted() const { return values_[kAlpha] > 0.5f; }
    // The person matte into the alpha of the bound framebuffer, over
    // destination; faces: the tracker whose faces this frame shows.
    void DrawMatte(const FrameInput& input, const FaceTracker& faces, const int32_t destination[4]) const;
    void MaybeWriteStatusLine(const FrameInput& input, const FaceTracker& used);

    // Sharing work with other copies on the same context (instance_sharing.cpp).
    void ComputeIdentityHashes(const FrameInput& input);
    void CollectMatchReadbacks();
    // True when this frame showed the lead's result and is done.
    bool DecideSharing(const FrameInput& input, const int32_t hostViewport[4], bool& changed);
    void ResultFollowerFrame(const FrameInput& input, const int32_t hostViewport[4], Velvora& lead);
    void SearchCandidates();
    void CompareWith(const FrameInput& input, Velvora* const* others, int32_t count, bool followerCheck,
                     bool faceMode, bool guard);
    void MatchAtFrameEnd(const FrameInput& input);
    Velvora* SharingLead() const;
    void LeaveFaceFollowing(Velvora* lead, bool& changed);
    bool FullTakeOver(const Velvora& other);
    bool FaceTakeOver(const Velvora& other);
    void HistoryTakeOver(const Velvora& other);
    void HandOverFollowers();
    void ReleaseSharing();
    // No follower asked for this instance's result in its last five frames.
    bool Idle() const { return frames_ - sharing_.askedAt > 4; }

    float values_[kParamCount];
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
    bool exact_ = false;  // viewport has the picture's size and it may be shared texel for texel

    ScreenQuad quad_;
    StoredPicture storedPicture_;
    OutputPass outputPass_;
    FaceTracker tracker_;
    int32_t facesToDraw_ = 0;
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
