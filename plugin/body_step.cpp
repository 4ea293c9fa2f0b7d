// The frame driver's whole-body skin step: one slice of the person
// segmentation, the mask update and the body statistics, while "All Skin" is
// on and some skin treatment is asked for, or the person matte is.
#include "gpu/render_target.h"
#include "gpu/scoped_keep.h"
#include "plugin/frame_input.h"
#include "plugin/velvora.h"

namespace {
// Still readings in a row after which the picture counts as still.
constexpr int32_t kStillReadings = 48;
// Tracker frames a content box stays fresh.
constexpr int32_t kContentBoxFrames = 30;

// The picture and the faces the body module and the person matte work with.
BodyFrame BodyPicture(const FrameInput& input, const FaceTracker& tracker) {
    BodyFrame frame;
    frame.host = input.texture;
    frame.maxUV[0] = input.maxUV[0];
    frame.maxUV[1] = input.maxUV[1];
    frame.imgSize[0] = float(input.width);
    frame.imgSize[1] = float(input.height);
    frame.box = tracker.ContentTexture();
    frame.faceTable = tracker.FaceTexture();
    return frame;
}
}  // namespace

BodySkinInputs Velvora::RunBodySkin(const FrameInput& input, const BeautySettings& settings, SharingPeer* lead,
                                    bool changed) {
    const SharingState& s = sharing_.State();
    shownBody_ = nullptr;
    if (!settings_.bodySkin && !settings_.matte) {
        body_.ResetMask();
        sharing_.BorrowBody(false);
        return BodySkinInputs{};
    }

    // A face-AI follower whose lead ran the same body skin in this frame shows
    // the lead's mask and statistics instead of running its own.
    if (lead != nullptr && lead->BodyRanThisFrame() && lead->Sharing().bodyHash == s.bodyHash &&
        lead->Body().MaskValid()) {
        sharing_.BorrowBody(true);
        body_.ReleaseWork();
        shownBody_ = &lead->Body();
        return BodyInputs(lead->Body(), settings);
    }
    // Stops borrowing: go on from the lead's mask where it can, else start over.
    if (s.borrowedBody) {
        const bool adopted = lead != nullptr && lead->Body().MaskValid() && body_.AdoptFrom(lead->Body());
        if (!adopted) body_.ResetMask();
        sharing_.BorrowBody(false);
    }

    const ScopedKeep keep(kKeepTarget);
    const FaceTracker& tracker = lead != nullptr ? lead->Tracker() : tracker_;
    const bool boxStale = tracker.ContentBoxFrame() < 0 ||
                          tracker.FrameCounter() - tracker.ContentBoxFrame() >= kContentBoxFrames;
    if (body_.Phase() == 0 && boxStale) {
        // A follower does not run the lead's tracker: it asks the lead to
        // refresh the box on its next frame.
        if (lead != nullptr) lead->RequestContentBox();
        else tracker_.RefreshContentBox(input.texture);
    }

    BodyFrame frame = BodyPicture(input, tracker);
    frame.skinTable = beauty_.SkinModelTexture();
    frame.repeat = tracker.HistTexture();
    frame.headWay = settings_.headWay;
    frame.sigma = settings.sigma;
    frame.eps = settings.eps;
    frame.reset = changed;
    frame.faces = beauty_.Slots();
    frame.fps = float(clock_.smoothedFps);
    frame.still = tracker.StillCount() >= kStillReadings;
    frame.skin = settings_.bodySkin;
    frame.matte = settings_.matte;
    body_.RunFrame(frame);
    bodySerial_ = serial_;
    shownBody_ = &body_;
    return BodyInputs(body_, settings);
}

// "All Skin" off leaves the body path off in the picture passes, also while
// the mask runs for the matte.
BodySkinInputs Velvora::BodyInputs(const BodySkin& body, const BeautySettings& settings) const {
    BodySkinInputs inputs;
    inputs.mask = body.MaskTexture();
    inputs.coefficientA = body.CoefficientA();
    inputs.coefficientB = body.CoefficientB();
    inputs.on = body.MaskValid() && settings_.bodySkin ? 1 : 0;
    inputs.blur = settings.blur;
    inputs.detail = settings.texKeep + settings.sharpen;
    inputs.color = settings.color;
    inputs.red = settings.red;
    return inputs;
}

void Velvora::DrawMatte(const FrameInput& input, const FaceTracker& faces, const int32_t destination[4]) const {
    if (!settings_.matte || shownBody_ == nullptr) return;
    BodyFrame picture = BodyPicture(input, faces);
    picture.faces = beauty_.Slots();
    MatteDraw draw;
    for (int i = 0; i < 4; ++i) draw.viewport[i] = float(destination[i]);
    draw.mask = shownBody_->MaskTexture();
    draw.coefficients = shownBody_->MatteTexture();
    shownBody_->DrawMatte(picture, draw);
}
