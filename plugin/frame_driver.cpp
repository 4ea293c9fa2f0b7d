// The frame driver: the host calls it once per output frame with its
// framebuffer bound and viewport set; it runs the passes the frame needs and
// draws the picture into the host's framebuffer.
#include <algorithm>

#include "gpu/gl.h"
#include "gpu/render_target.h"
#include "gpu/scoped_keep.h"
#include "plugin/frame_input.h"
#include "plugin/input_texture_check.h"
#include "plugin/instance_registry.h"
#include "plugin/velvora.h"

namespace {

// Shared by the instances of the process, so comparing two serials tells which copy drew later.
int64_t gGlobalSerial = 0;

// At most 3840 x 2160 pixels may be shared texel for texel between copies.
constexpr int64_t kLargestExactPicture = 8294401;

// Turns the host's description into a FrameInput and refuses what later passes could not sample.
// The limit of 16384 also keeps the casts to int32_t in range. A picture 1920 wide in a texture
// 2048 wide gives maxUV[0] = 0.9375.
bool ReadInput(const ProcessOpenGLStruct* frame, FrameInput& input) {
    if (frame == nullptr || frame->numInputTextures < 1 || frame->inputTextures == nullptr) return false;
    const FFGLTextureStruct* texture = frame->inputTextures[0];
    if (texture == nullptr || texture->Handle == 0) return false;
    if (texture->Width < 1 || texture->Height < 1) return false;
    if (texture->Width > 16384 || texture->Height > 16384) return false;
    input.texture = texture->Handle;
    input.width = static_cast<int32_t>(texture->Width);
    input.height = static_cast<int32_t>(texture->Height);
    // A host that reports no (or a too small) hardware size has an unpadded texture.
    const float hardwareWidth = float(texture->HardwareWidth >= texture->Width ? texture->HardwareWidth : texture->Width);
    const float hardwareHeight =
        float(texture->HardwareHeight >= texture->Height ? texture->HardwareHeight : texture->Height);
    input.maxUV[0] = float(texture->Width) / hardwareWidth;
    input.maxUV[1] = float(texture->Height) / hardwareHeight;
    return true;
}

}  // namespace

FFResult Velvora::ProcessOpenGL(ProcessOpenGLStruct* frame) {
    // Declared first and so destroyed last: refused frames are counted too, and the measured time
    // includes the work done when hostState ends.
    const FrameTimer timer(stats_);
    if (!glReady_) return FF_FAIL;
    FrameInput input;
    if (!ReadInput(frame, input) || !InputTextureUsable(input)) return FF_FAIL;
    ScopedKeep hostState(kKeepHostState);
    storedPicture_.Prepare(input, quad_);
    return RunFrame(input, hostState.Viewport()) ? FF_SUCCESS : FF_FAIL;
}

// Runs one frame in a fixed order: settings, clock, targets, serial, sharing, then this copy's own
// passes. The changed flag gathers reasons to restart on the way and is passed to the stages that
// keep history.
bool Velvora::RunFrame(const FrameInput& input, const int32_t hostViewport[4]) {
    settings_ = DeriveFrameSettings(values_);
    bool changed = ClockFrame(input);
    // Leaving here takes no new serial, so other copies do not mistake this frame for a drawn one.
    if (!beauty_.MakeTargets(settings_.faceSlots)) return false;
    // Comes before the sharing decision, which compares serials and the exact flag set here.
    NumberFrame(input, hostViewport, changed);
    // Another copy showing the same picture may have done this frame's work.
    if (const SharingPeer* shown = sharing_.ShareWithCopies(*this, input, hostViewport, quad_, changed)) {
        MaybeWriteStatusLine(input, shown->Tracker());
        return true;
    }
    // Counts frames drawn by this copy since the last restart; frames that show another copy's
    // result return earlier and do not add to it.
    stableFrames_ = changed ? 0 : stableFrames_ + 1;
    stats_.StartTimedFrame(slot_);

    stats_.BeginPhase(GpuPhase::kFaceAi);
    SharingPeer* const faceLead = sharing_.FaceLead(*this);
    // The tracker returned is the lead's when there is one, so the later stages read faces without
    // knowing whose they are.
    const FaceTracker& faces = RunFaceAi(input, faceLead, changed);
    const BeautyFrame beauty = PrepareBeauty(input, faces, changed);
    stats_.EndPhase(GpuPhase::kFaceAi);

    stats_.BeginPhase(GpuPhase::kAllSkin);
    const BodySkinInputs body = RunBodySkin(input, beauty.settings, faceLead, changed);
    stats_.EndPhase(GpuPhase::kAllSkin);

    stats_.BeginPhase(GpuPhase::kFaceBeauty);
    if (beauty.facesToDraw > 0) {
        const ScopedKeep faceTargets(kKeepTarget);
        beauty_.RunFacePasses(beauty, quad_);
    }
    stats_.EndPhase(GpuPhase::kFaceBeauty);

    stats_.BeginPhase(GpuPhase::kOutput);
    DrawOutput(input, hostViewport, beauty, body, faces, faceLead != nullptr);
    sharing_.MatchAtFrameEnd(*this, input);
    stats_.EndPhase(GpuPhase::kOutput);
    return true;
}

// Detects a new picture size before stepping the clock, so that Step counts the restart as well.
// The rate meter gets the raw step, because the pause rules turn long steps into 0; its own range
// test drops the -1 of a first frame.
bool Velvora::ClockFrame(const FrameInput& input) {
    bool changed = input.width != previousWidth_ || input.height != previousHeight_;
    previousWidth_ = input.width;
    previousHeight_ = input.height;
    double step = 0.0;
    clock_.Step(MonotonicNs(), changed, &step);
    stats_.hostRate.Feed(step);
    stats_.frames += 1;
    return changed;
}

void Velvora::NumberFrame(const FrameInput& input, const int32_t hostViewport[4], bool& changed) {
    frames_ += 1;
    // Kept so that this copy can tell who drew since its last frame. If it drew as 7 and now draws
    // as 9, a copy with serial 8 is newer than 7 and has drawn in between.
    previousSerial_ = serial_;
    serial_ = ++gGlobalSerial;
    // Set by LeadLeaves outside this copy's own frame, and used up here so that it restarts the
    // history once.
    if (resetRequest_) {
        resetRequest_ = false;
        changed = true;
    }
    viewportMatches_ = hostViewport[2] == input.width && hostViewport[3] == input.height;
    // A picture of 3840 x 2160 has 8294400 pixels and still passes; one row more does not.
    exact_ = viewportMatches_ && int64_t(input.width) * input.height < kLargestExactPicture;
}

// Returns the tracker whose faces this frame uses. With a lead, this copy's networks are released
// and its own tracker does not run; otherwise it runs on the input with the smoothed frame rate.
const FaceTracker& Velvora::RunFaceAi(const FrameInput& input, const SharingPeer* lead, bool changed) {
    if (lead != nullptr) {
        sharing_.CountActivity(false);
        tracker_.ReleaseNetworks();
        return lead->Tracker();
    }
    FaceSettings face = settings_.face;
    face.fps = static_cast<float>(clock_.smoothedFps);
    face.gpuShared = sharing_.CountActivity(tracker_.FaceCount() > 0) >= 2 ? 1 : 0;
    // An instance without a slot has a negative slot_, passed on as slot 0.
    face.instanceSlot = slot_ < 0 ? 0 : slot_;
    const ScopedKeep keep(kKeepTarget);
    tracker_.Run(input.texture, input.maxUV, input.width, input.height, face, changed);
    // The request is taken before the age test. A content box made at tracker frame 100 is
    // refreshed from frame 130 on, and a negative frame number refreshes at once.
    if (sharing_.TakeContentRequest() &&
        (tracker_.ContentBoxFrame() < 0 || tracker_.FrameCounter() - tracker_.ContentBoxFrame() > 29))
        tracker_.RefreshContentBox(input.texture);
    return tracker_;
}

// Gathers what the beauty passes read. It must follow RunFaceAi, because it takes the textures and
// row count from the tracker chosen there.
BeautyFrame Velvora::PrepareBeauty(const FrameInput& input, const FaceTracker& faces, bool changed) {
    faces_.faceTable = faces.FaceTexture();
    faces_.facePrevious = faces.FacePrevTexture();
    faces_.landmarks = faces.LandmarkTexture();
    faces_.landmarksPrevious = faces.LandmarkPrevTexture();
    faces_.pose = faces.PoseTexture();
    faces_.rows = faces.FaceRows();
    faces_.repeatPredicted = faces.PredictedRepeatThisFrame();
    faces_.detectionApplied = faces.DetectionAppliedThisFrame();
    MaybeWriteStatusLine(input, faces);
    beauty_.KeepTargets(faces_.rows, faces.KnownSlotsInUse());

    // Beauty history restarts with the frame; without a model the update
    // counter waits at zero.
    if (changed) beauty_.Restart();
    beauty_.HoldCounterWithoutModel();

    BeautyFrame beauty;
    beauty.host = input.texture;
    beauty.maxUV[0] = input.maxUV[0];
    beauty.maxUV[1] = input.maxUV[1];
    beauty.imgSize[0] = float(input.width);
    beauty.imgSize[1] = float(input.height);
    beauty.fps = float(clock_.smoothedFps);
    beauty.instanceSlot = slot_;
    beauty.faces = faces_;
    // Rows beyond the available slots are not drawn: 6 rows with 4 slots give 4 faces.
    beauty.facesToDraw = std::min(beauty_.Slots(), faces_.rows);
    beauty.settings = settings_.beauty;
    beauty.shape = settings_.shape;
    return beauty;
}

// Draws the output pass, the beauty composite and the matte in that order into one destination,
// either the host's framebuffer or the capture.
void Velvora::DrawOutput(const FrameInput& input, const int32_t hostViewport[4], const BeautyFrame& beauty,
                         const BodySkinInputs& body, const FaceTracker& faces, bool leadFaces) {
    // A lead whose result other copies show renders it into its capture first.
    int32_t destination[4] = {hostViewport[0], hostViewport[1], hostViewport[2], hostViewport[3]};
    bool captured = false;
    {
        // The capture's binding ends with the scope; the host's framebuffer is bound again.
        const ScopedKeep outputTarget(kKeepTarget);
        captured = sharing_.BeginCapture(*this, input.width, input.height);
        // The capture is a target of its own, so the host's viewport offset does not apply in it.
        if (captured) destination[0] = destination[1] = 0;
        // The guard hides the lead's faces wherever this frame's pictures differ.
        const int32_t twinGuard = sharing_.TwinGuard(leadFaces);

        OutputPassInputs output;
        output.hostTexture = input.texture;
        for (int i = 0; i < 4; ++i) output.viewport[i] = float(destination[i]);
        output.twinTexture = sharing_.ReductionTexture();
        output.twinGuard = twinGuard;
        output.imgSize[0] = float(input.width);
        output.imgSize[1] = float(input.height);
        output.maxUV[0] = input.maxUV[0];
        output.maxUV[1] = input.maxUV[1];
        // Uses the size match alone; the pixel limit in exact_ concerns sharing between copies.
        output.exact = viewportMatches_ ? 1 : 0;
        output.showMesh = settings_.showMesh ? 1 : 0;
        output.skinModel = beauty_.SkinModelTexture();
        output.noiseRows = beauty_.Slots();
        output.body = body;
        output.cover = beauty_.CoverOf(beauty);
        outputPass_.Draw(output, quad_);

        CompositeTarget composite;
        for (int i = 0; i < 4; ++i) composite.viewport[i] = output.viewport[i];
        composite.twinTexture = output.twinTexture;
        composite.twinGuard = twinGuard;
        composite.body = body;
        beauty_.DrawComposite(beauty, composite);
        DrawMatte(input, faces, destination);
    }
    // Waits for the scope above to end, since the captured picture still has to reach the host's
    // framebuffer.
    if (captured) {
        sharing_.ShowCapture(hostViewport, quad_, serial_);
        stats_.resultTakenFrames += 1;
    }
}
