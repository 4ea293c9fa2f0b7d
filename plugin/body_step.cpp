// The frame driver's whole-body skin step: one slice of the person
// segmentation, the mask update and the body statistics, while "All Skin" is
// on and some skin treatment is asked for.
#include "gpu/render_target.h"
#include "plugin/frame_input.h"
#include "plugin/velvora.h"

namespace {
// Still readings in a row after which the picture counts as still.
constexpr int32_t kStillReadings = 48;
// Tracker frames a content box stays fresh.
constexpr int32_t kContentBoxFrames = 30;
}  // namespace

BodySkinInputs Velvora::RunBodySkin(const FrameInput& input, const BeautySettings& settings, bool changed) {
    BodySkinInputs inputs;
    const bool wanted = values_[kAllSkin] > 0.5f &&
                        (values_[kBlurLevel] > 0.f || values_[kColorLevel] > 0.f || values_[kRedLevel] > 0.f);
    if (!wanted) {
        body_.ResetMask();
        return inputs;
    }

    const SavedTarget saved = SavedTarget::Current();
    const bool boxStale = tracker_.ContentBoxFrame() < 0 ||
                          tracker_.FrameCounter() - tracker_.ContentBoxFrame() >= kContentBoxFrames;
    if (body_.Phase() == 0 && boxStale) tracker_.RefreshContentBox(input.texture);

    BodyFrame frame;
    frame.host = input.texture;
    frame.maxUV[0] = input.maxUV[0];
    frame.maxUV[1] = input.maxUV[1];
    frame.imgSize[0] = float(input.width);
    frame.imgSize[1] = float(input.height);
    frame.box = tracker_.ContentTexture();
    frame.faceTable = tracker_.FaceTexture();
    frame.skinTable = beauty_.SkinModelTexture();
    frame.repeat = tracker_.HistTexture();
    frame.headWay = static_cast<int32_t>(values_[kHeadWay]);
    frame.sigma = settings.sigma;
    frame.eps = settings.eps;
    frame.reset = changed;
    frame.faces = beauty_.Slots();
    frame.fps = float(clock_.smoothedFps);
    frame.still = tracker_.StillCount() >= kStillReadings;
    body_.RunFrame(frame);
    bodySerial_ = serial_;
    saved.Restore();

    inputs.mask = body_.MaskTexture();
    inputs.coefficientA = body_.CoefficientA();
    inputs.coefficientB = body_.CoefficientB();
    inputs.on = body_.MaskValid() ? 1 : 0;
    inputs.blur = settings.blur;
    inputs.detail = settings.texKeep + settings.sharpen;
    inputs.color = settings.color;
    inputs.red = settings.red;
    return inputs;
}
