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
#include "plugin/copy_sharing.h"
#include "plugin/frame_clock.h"
#include "plugin/frame_input.h"
#include "plugin/frame_stats.h"
#include "plugin/param_table.h"
#include "plugin/settings_derivation.h"
#include "plugin/sharing_owner.h"
#include "plugin/stored_picture.h"

class Velvora : public CFFGLPlugin, public SharingOwner {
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

    int Slot() const override { return slot_; }
    const BeautyRenderer& Beauty() const { return beauty_; }
    const FrameStats& Stats() const { return stats_; }

    // What other copies see of this one (sharing_peer.h).
    uint32_t Id() const override { return id_; }
    void* Context() const override { return context_; }
    bool GlReady() const override { return glReady_; }
    const SharingState& Sharing() const override { return sharing_.State(); }
    int64_t Serial() const override { return serial_; }
    bool Exact() const override { return exact_; }
    int64_t StableFrames() const override { return stableFrames_; }
    const FaceTracker& Tracker() const override { return tracker_; }
    const BodySkin& Body() const override { return body_; }
    bool BodyRanThisFrame() const override { return bodySerial_ == serial_; }
    const FaceSlotTargets& BeautyHistory() const override { return beauty_.Targets(); }
    uint32_t ResultTexture() const override { return sharing_.ResultTexture(); }
    void AskForResult() override { sharing_.AskForResult(frames_); }
    void RequestContentBox() override { sharing_.RequestContentBox(); }
    void LeadLeaves(const SharingPeer& lead) override { sharing_.LeadLeaves(*this, lead); }

private:
    friend struct TestSeam;  // reaches the output pass for a reference drawing

    // What only this copy's own sharing reaches, through SharingOwner (sharing_owner.h).
    int64_t Frames() const override { return frames_; }
    int64_t PreviousSerial() const override { return previousSerial_; }
    const float* ParameterValues() const override { return values_; }
    const FrameSettings& Settings() const override { return settings_; }
    FaceTracker& OwnTracker() override { return tracker_; }
    BodySkin& OwnBody() override { return body_; }
    FaceSlotTargets& OwnBeautyHistory() override { return beauty_.MutableTargets(); }
    FrameStats& OwnStats() override { return stats_; }
    void SetStableFrames(int64_t frames) override { stableFrames_ = frames; }
    void RestartNextFrame() override { resetRequest_ = true; }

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

    CopySharing sharing_;  // the work shared with other copies on the same context
    FrameStats stats_;
    BodySkin body_;
    int64_t bodySerial_ = -1;  // the serial of the last frame that ran the body skin
    const BodySkin* shownBody_ = nullptr;  // the body module this frame shows (own or the lead's)
};
