/*
 * Turns the mesh network's output into a steady head pose in two passes. Fit measures the pose
 * into the single PoseRaw table, and Filter blends that with the previous pose into the current
 * copy. On a frame that measures, Fit must run first; on other frames Filter works from the older
 * PoseRaw.
 */
#include "face/head_pose.h"

#include <cmath>

#include "face/face_pass.h"
#include "face/row_pass.h"
#include "glsl_sources.h"
#include "gpu/gl.h"

PoseFilterGains PoseFilterGainsFor(float fps, float smoothing) {
    // Rises evenly from 0.4 at smoothing 0.25 to 0.8 at 1, and the two lines below hold it at
    // those ends. Smoothing 0.625 gives 0.6.
    float base = 0.4f + 0.4f * (smoothing - 0.25f) / 0.75f;
    if (smoothing < 0.25f) base = 0.4f;
    if (smoothing > 1.f) base = 0.8f;
    // Frame length in units of 1/30 second. The stop at 3 joins up at 10 fps and also keeps a zero
    // fps out of the division.
    const float e = fps < 10.f ? 3.f : 30.f / fps;
    PoseFilterGains gains;
    // The power makes the response independent of frame rate. With base 0.6, one frame at 30 fps
    // gives a0 = 0.4; at 60 fps each gives about 0.225, and two together leave the same 0.6.
    gains.a0 = 1.f - std::pow(base, e);
    gains.b0 = 0.64f * gains.a0 * gains.a0;
    gains.damp = std::pow(0.82f, e);
    gains.adapt = 8.f;
    return gains;
}

bool HeadPose::Create() {
    Release();
    const bool ok =
        fit_.Create(ScreenQuadVertexSource(),
                   FacePicturePrelude() + ShaderSource({glsl::face_mesh_decode, glsl::face_rotation,
                                                        glsl::face_face_speed, glsl::face_pose_fit})) &&
        filter_.Create(ScreenQuadVertexSource(),
                      FacePicturePrelude() + ShaderSource({glsl::face_mesh_decode, glsl::face_rotation,
                                                           glsl::face_pose_rows, glsl::face_measurement_hold,
                                                           glsl::face_pose_filter_inputs, glsl::face_pose_prediction,
                                                           glsl::face_pose_update, glsl::face_pose_filter}));
    if (!ok) Release();
    return ok;
}

void HeadPose::Release() {
    fit_.Release();
    filter_.Release();
}

bool HeadPose::Fit(const FaceFrame& frame) const {
    // Without tables or a quad nothing is drawn, and PoseRaw keeps its contents.
    if (!Ready() || frame.tables == nullptr || frame.quad == nullptr || !frame.tables->Exists()) return false;
    const FaceTables& tables = *frame.tables;
    const CanonicalFace& canon = frame.canonical != nullptr ? *frame.canonical : CanonicalFace::Get();
    // Landmarks and face state come from the previous copies, because this frame's are written
    // only after the pose has been filtered.
    Pass pass(fit_, {{"Host", frame.host},
                     {"MeshLm", frame.meshLm},
                     {"MeshFlag", frame.meshFlag},
                     {"Track", tables.track.Texture()},
                     {"Canon", frame.canon},
                     {"LmPrev", tables.LandmarksPrevious().Texture(LmAttachment::kLm)},
                     {"FacePrev", tables.FacePrevious().Texture()}});
    pass.Vec2("MaxUV", frame.maxUV[0], frame.maxUV[1]);
    pass.Vec2("ImgSize", frame.imgSize[0], frame.imgSize[1]);
    pass.IntArray("Stable", kStablePoints, kStablePointCount);
    pass.Vec3("CanonMean", canon.mean.x, canon.mean.y, canon.mean.z);
    pass.Float("CanonVar", canon.variance);
    pass.Float("PresenceThr", frame.presenceThr);
    DrawRowPass(pass, tables.poseRaw, PoseRawCol::kWidth, frame.rows, *frame.quad);
    return true;
}

bool HeadPose::Filter(const FaceFrame& frame) const {
    if (!Ready() || frame.tables == nullptr || frame.quad == nullptr || !frame.tables->Exists()) return false;
    const FaceTables& tables = *frame.tables;
    const CanonicalFace& canon = frame.canonical != nullptr ? *frame.canonical : CanonicalFace::Get();
    const PoseFilterGains gains = PoseFilterGainsFor(frame.fps, frame.smoothing);
    // Reads the previous pose and draws into the current one; OpenGL does not define sampling a
    // texture that is being drawn to, hence the two copies.
    FacePass pass(filter_, {{"Host", frame.host},
                            {"MeshLm", frame.meshLm},
                            {"MeshFlag", frame.meshFlag},
                            {"Track", tables.track.Texture()},
                            {"PoseRaw", tables.poseRaw.Texture(0)},
                            {"Prev", tables.PosePrevious().Texture()},
                            {"FacePrev", tables.FacePrevious().Texture()},
                            {"Dup", frame.dup},
                            {"Gate", frame.gate}});
    pass.Picture(frame);
    pass.Holding(frame);
    pass.Float("A0", gains.a0);
    pass.Float("B0", gains.b0);
    pass.Float("Adapt", gains.adapt);
    pass.Float("Damp", gains.damp);
    pass.Float("CanonEye", canon.eyeDistance);
    DrawRowPass(pass, tables.PoseCurrent(), PoseCol::kWidth, frame.rows, *frame.quad);
    return true;
}
