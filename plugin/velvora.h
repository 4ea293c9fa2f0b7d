// The effect instance a host creates for every use of the effect.
#pragma once
#include <cstdint>

#include "beauty/beauty_frame.h"
#include "beauty/beauty_renderer.h"
#include "beauty/output_pass.h"
#include "body/body_skin.h"
#include "face/face_tracker.h"
#include "ffgl/plugin_base.h"
#include "gpu/screen_quad.h"
#include "plugin/frame_clock.h"
#include "plugin/param_table.h"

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
    int32_t FacesToDraw() const { return facesToDraw_; }
    const BeautyRenderer& Beauty() const { return beauty_; }
    const BodySkin& Body() const { return body_; }

private:
    bool RunFrame(const struct FrameInput& input, const int32_t hostViewport[4]);
    // The whole-body skin step of a frame; answers the picture passes' body inputs.
    BodySkinInputs RunBodySkin(const struct FrameInput& input, const BeautySettings& settings, bool changed);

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
    OutputPass outputPass_;
    FaceTracker tracker_;
    int32_t facesToDraw_ = 0;
    BeautyRenderer beauty_;
    // The face AI's results for this frame, filled by the face tracker (or the
    // lead's) before the beauty passes; no rows while nothing is tracked.
    BeautyFaces faces_;
    BodySkin body_;
    int64_t bodySerial_ = -1;  // the serial of the last frame that ran the body skin
};
