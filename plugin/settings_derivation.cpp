/*
 * Turns the flat array of parameter values, indexed as in the parameter table, into the settings
 * the effect works with. DeriveFrameSettings runs the face, beauty and shape derivations and adds
 * switches that depend on several values. HashSettings works on the raw values instead, giving one
 * hash per group of parameters.
 */
#include "plugin/settings_derivation.h"

#include <algorithm>
#include <cmath>

#include "plugin/identity_hash.h"
#include "plugin/param_table.h"

namespace {

// Values at full blur. The option value picks the row, so rows must stay in the order of the
// labels.
struct SmoothModel {
    float sigmaBase;  // eye distances
    float epsBase;
    float texKeep;
    float sharpenBase;
};

// "Clear Smooth", "Heavy Smooth", "Fine Smooth", "Balance Smooth".
constexpr SmoothModel kSmoothModels[4] = {
    {0.05f, 0.004f, 0.3f, 0.2f},
    {0.1f, 0.02f, 0.05f, 0.f},
    {0.04f, 0.005f, 0.25f, 0.1f},
    {0.08f, 0.012f, 0.15f, 0.03f},
};

}  // namespace

// The array must hold kParamCount floats.
void DefaultParameterValues(float* values) {
    for (uint32_t i = 0; i < kParamCount; ++i) values[i] = kParamTable[i].defaultValue;
}

FaceSettings DeriveFaceSettings(const float* values) {
    FaceSettings face;
    // The option value is a zero-based index: the default 3 gives 4 faces.
    face.maxFaces = std::clamp(static_cast<int32_t>(values[kMaxFaceNumber]) + 1, 1, 8);
    face.smallFaces = values[kFaceSize] < 0.5f ? 1 : 0;
    face.searchInterval = values[kAllSkin] > 0.5f ? 3 : 1;
    face.headWay = static_cast<int32_t>(values[kHeadWay]);
    // Maps 0 to 100 onto 0.25 to 1, so the default 80 gives 0.85.
    face.smoothing = 0.25f + 0.75f * values[kAntiFlicker] / 100.f;
    return face;
}

BeautySettings DeriveBeautySettings(const float* values) {
    BeautySettings s;
    // Rounds to the nearest row, and the clamp keeps the table lookup in range.
    s.smoothModel = std::clamp(static_cast<int32_t>(values[kSmoothModel] + 0.5f), 0, 3);
    const SmoothModel& m = kSmoothModels[s.smoothModel];
    s.blur = values[kBlurLevel] / 100.f;
    // Blur only scales sigma between 55% and 100% of its base: row 0 at level 55 gives 0.05 *
    // 0.7975, about 0.04.
    s.sigma = m.sigmaBase * (0.45f * s.blur + 0.55f);
    s.eps = m.epsBase * (0.5f * s.blur + 0.5f);
    s.texKeep = m.texKeep;
    s.sharpen = m.sharpenBase * s.blur;
    s.color = values[kColorLevel] / 100.f;
    s.red = values[kRedLevel] / 100.f;
    // Mixed before threed, which needs the resulting contour.
    s.makeup = MixMakeup(MakeupControls{values[kMakeupLook], values[kMakeupAmount], values[kFoundation],
                                        values[kLipstick], values[kLipColor], values[kBlush], values[kEyeshadow],
                                        values[kEyebrow]});
    // A look adds its own contouring.
    s.threed = std::min(1.f, values[kFaceThreed] / 100.f + s.makeup.contour);
    s.eyeBright = values[kEyeBright] / 100.f;
    s.tooth = values[kToothWhiten] / 100.f;
    s.pouch = values[kRemovePouch] / 100.f;
    s.naso = values[kRemoveFolds] / 100.f;
    s.stab = values[kAntiFlicker] / 100.f;
    s.keep = 0.8f * values[kAntiFlicker] / 100.f;
    s.showMesh = values[kShowFaceMesh] > 0.5f ? 1 : 0;
    return s;
}

ShapeSettings DeriveShapeSettings(const float* values) {
    ShapeSettings shape;
    for (int32_t i = 0; i < kShapeControls; ++i) {
        const float value = values[kShapeParams[i]];
        shape.s[i] = value / 100.f;
        // Tests the size, since some controls go negative: a chin of -8 stores -0.08 and turns the
        // warp on.
        if (std::fabs(value) > 0.01f) shape.useWarp = 1;
    }
    return shape;
}

FrameSettings DeriveFrameSettings(const float* values) {
    FrameSettings frame;
    frame.face = DeriveFaceSettings(values);
    frame.faceSlots = frame.face.maxFaces;
    frame.beauty = DeriveBeautySettings(values);
    frame.shape = DeriveShapeSettings(values);
    frame.headWay = frame.face.headWay;
    frame.allSkin = values[kAllSkin] > 0.5f;
    // Needs at least one of the three skin levels above zero as well as the all-skin switch.
    frame.bodySkin =
        frame.allSkin && (values[kBlurLevel] > 0.f || values[kColorLevel] > 0.f || values[kRedLevel] > 0.f);
    frame.matte = values[kAlpha] > 0.5f;
    frame.showMesh = frame.beauty.showMesh != 0;
    return frame;
}

SettingsHashes HashSettings(uint64_t seed, const float* values) {
    SettingsHashes hashes;
    hashes.face = seed;
    // These are the five values DeriveFaceSettings reads; one added there belongs here too, or its
    // changes leave this hash the same.
    for (ParamIndex index : {kMaxFaceNumber, kFaceSize, kHeadWay, kAntiFlicker, kAllSkin})
        hashes.face = HashFloat(hashes.face, values[index]);
    hashes.body = seed;
    for (ParamIndex index : {kHeadWay, kSmoothModel, kBlurLevel}) hashes.body = HashFloat(hashes.body, values[index]);
    hashes.all = seed;
    for (uint32_t i = 0; i < kParamCount; ++i) hashes.all = HashFloat(hashes.all, values[i]);
    return hashes;
}
