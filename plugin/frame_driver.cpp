// The frame driver: the host calls it once per output frame with its
// framebuffer bound and viewport set; it runs the passes the frame needs and
// draws the picture into the host's framebuffer.
#include <algorithm>

#include "gpu/gl.h"
#include "gpu/render_target.h"
#include "gpu/host_gl_state.h"
#include "plugin/frame_input.h"
#include "plugin/input_texture_check.h"
#include "plugin/instance_registry.h"
#include "plugin/settings_derivation.h"
#include "plugin/velvora.h"

namespace {

int64_t gGlobalSerial = 0;

// At most 3840 x 2160 pixels may be shared texel for texel between copies.
constexpr int64_t kLargestExactPicture = 8294401;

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
    const FrameTimer timer(stats_);
    if (!glReady_) return FF_FAIL;
    FrameInput input;
    if (!ReadInput(frame, input) || !InputTextureUsable(input)) return FF_FAIL;
    ScopedHostGLState hostState;
    storedPicture_.Prepare(input, quad_);
    return RunFrame(input, hostState.Viewport()) ? FF_SUCCESS : FF_FAIL;
}

bool Velvora::RunFrame(const FrameInput& input, const int32_t hostViewport[4]) {
    bool changed = input.width != previousWidth_ || input.height != previousHeight_;
    previousWidth_ = input.width;
    previousHeight_ = input.height;
    double step = 0.0;
    clock_.Step(MonotonicNs(), changed, &step);
    stats_.hostRate.Feed(step);
    stats_.frames += 1;

    const int32_t slots = std::clamp(static_cast<int32_t>(values_[kMaxFaceNumber]) + 1, 1, 8);
    if (!beauty_.MakeTargets(slots)) return false;

    frames_ += 1;
    previousSerial_ = serial_;
    serial_ = ++gGlobalSerial;
    if (resetRequest_) {
        resetRequest_ = false;
        changed = true;
    }

    const bool viewportMatches = hostViewport[2] == input.width && hostViewport[3] == input.height;
    exact_ = viewportMatches && int64_t(input.width) * input.height < kLargestExactPicture;

    // Another copy showing the same picture may have done this frame's work.
    ComputeIdentityHashes(input);
    CollectMatchReadbacks();
    if (DecideSharing(input, hostViewport, changed)) return true;
    stableFrames_ = changed ? 0 : stableFrames_ + 1;
    stats_.StartTimedFrame(slot_);
    stats_.BeginPhase(GpuPhase::kFaceAi);

    // Face AI, unless the lead's is used.
    Velvora* const faceLead = sharing_.useLeadFaceAi ? SharingLead() : nullptr;
    const FaceTracker& faceSource = faceLead != nullptr ? faceLead->tracker_ : tracker_;
    if (faceLead != nullptr) {
        CountActivity(sharing_, false);
        tracker_.ReleaseNetworks();
    } else {
        FaceSettings face;
        face.maxFaces = slots;
        face.smallFaces = values_[kFaceSize] < 0.5f ? 1 : 0;
        face.searchInterval = values_[kAllSkin] > 0.5f ? 3 : 1;
        face.headWay = static_cast<int32_t>(values_[kHeadWay]);
        face.fps = static_cast<float>(clock_.smoothedFps);
        face.smoothing = 0.25f + 0.75f * values_[kAntiFlicker] / 100.f;
        face.gpuShared = CountActivity(sharing_, tracker_.FaceCount() > 0) >= 2 ? 1 : 0;
        face.instanceSlot = slot_ < 0 ? 0 : slot_;
        const SavedTarget saved = SavedTarget::Current();
        tracker_.Run(input.texture, input.maxUV, input.width, input.height, face, changed);
        if (sharing_.contentRequest &&
            (tracker_.ContentBoxFrame() < 0 || tracker_.FrameCounter() - tracker_.ContentBoxFrame() > 29))
            tracker_.RefreshContentBox(input.texture);
        sharing_.contentRequest = false;
        saved.Restore();
    }
    faces_.faceTable = faceSource.FaceTexture();
    faces_.facePrevious = faceSource.FacePrevTexture();
    faces_.landmarks = faceSource.LandmarkTexture();
    faces_.landmarksPrevious = faceSource.LandmarkPrevTexture();
    faces_.pose = faceSource.PoseTexture();
    faces_.rows = faceSource.FaceRows();
    faces_.repeatPredicted = faceSource.PredictedRepeatThisFrame();
    faces_.detectionApplied = faceSource.DetectionAppliedThisFrame();
    MaybeWriteStatusLine(input, faceSource);
    beauty_.KeepTargets(faces_.rows);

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
    beauty.facesToDraw = std::min(beauty_.Slots(), faces_.rows);
    facesToDraw_ = beauty.facesToDraw;
    beauty.settings = DeriveBeautySettings(values_);
    beauty.shape = DeriveShapeSettings(values_);

    stats_.EndPhase(GpuPhase::kFaceAi);
    stats_.BeginPhase(GpuPhase::kAllSkin);
    const BodySkinInputs body = RunBodySkin(input, beauty.settings, faceLead, changed);
    stats_.EndPhase(GpuPhase::kAllSkin);
    stats_.BeginPhase(GpuPhase::kFaceBeauty);
    const SavedTarget host = SavedTarget::Current();
    if (beauty.facesToDraw > 0) {
        beauty_.RunFacePasses(beauty, quad_);
        host.Restore();
    }
    stats_.EndPhase(GpuPhase::kFaceBeauty);
    stats_.BeginPhase(GpuPhase::kOutput);

    // A lead whose result other copies show renders it into its capture first.
    int32_t destination[4] = {hostViewport[0], hostViewport[1], hostViewport[2], hostViewport[3]};
    const bool captureWanted = frames_ - sharing_.askedAt < 5 && exact_;
    const bool captured = captureWanted && capture_.Begin(input.width, input.height);
    if (!captureWanted) capture_.Skip();
    if (captured) destination[0] = destination[1] = 0;
    // The guard hides the lead's faces wherever this frame's pictures differ.
    const int32_t twinGuard = faceLead == nullptr ? 0 : (sharing_.knownIdentical ? 1 : 2);

    OutputPassInputs output;
    output.hostTexture = input.texture;
    for (int i = 0; i < 4; ++i) output.viewport[i] = float(destination[i]);
    output.twinTexture = match_.ReductionTexture();
    output.twinGuard = twinGuard;
    output.imgSize[0] = float(input.width);
    output.imgSize[1] = float(input.height);
    output.maxUV[0] = input.maxUV[0];
    output.maxUV[1] = input.maxUV[1];
    output.exact = viewportMatches ? 1 : 0;
    output.showMesh = values_[kShowFaceMesh] > 0.5f ? 1 : 0;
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
    DrawMatte(input, faceSource, destination);
    host.Restore();
    if (captured) {
        capture_.Show(capture_.Texture(), 0, 0, hostViewport, false, quad_);
        sharing_.capturedAt = serial_;
        stats_.resultTakenFrames += 1;
    }
    MatchAtFrameEnd(input);
    stats_.EndPhase(GpuPhase::kOutput);
    host.Restore();
    return true;
}
