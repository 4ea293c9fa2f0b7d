#include "face/landmark_tracking.h"

#include <cstdlib>

#include "face/face_pass.h"
#include "face/row_pass.h"
#include "glsl_sources.h"
#include "gpu/gl.h"

float CropDeadBand() { return std::getenv("VLV_NODB") != nullptr ? 0.f : 1.f; }

bool LandmarkTracking::Create() {
    Release();
    const bool ok =
        landmarks_.Create(ScreenQuadVertexSource(), FacePicturePrelude() + ShaderSource({glsl::face_mesh_decode, glsl::face_pose_rows,
                                                                 glsl::face_measurement_hold,
                                                                 glsl::face_landmark_smoothing})) &&
        faceState_.Create(ScreenQuadVertexSource(),
                         FacePicturePrelude() + ShaderSource({glsl::face_mesh_decode, glsl::face_pose_rows,
                                                              glsl::face_measurement_hold, glsl::face_appearance_pattern,
                                                              glsl::face_face_state_inputs, glsl::face_face_hold,
                                                              glsl::face_face_settling, glsl::face_mesh_trust,
                                                              glsl::face_next_crop, glsl::face_face_state}));
    if (!ok) Release();
    return ok;
}

void LandmarkTracking::Release() {
    landmarks_.Release();
    faceState_.Release();
}

bool LandmarkTracking::Landmarks(const FaceFrame& frame) const {
    if (!Ready() || frame.tables == nullptr || frame.quad == nullptr || !frame.tables->Exists()) return false;
    const FaceTables& tables = *frame.tables;
    const RenderTarget& previous = tables.LandmarksPrevious();
    FacePass pass(landmarks_, {{"Host", frame.host},
                               {"MeshLm", frame.meshLm},
                               {"MeshFlag", frame.meshFlag},
                               {"Track", tables.track.Texture()},
                               {"Speed", tables.poseRaw.Texture(PoseRawCol::kSpeedAttachment)},
                               {"PoseRaw", tables.poseRaw.Texture(0)},
                               {"PoseF", tables.PoseCurrent().Texture()},
                               {"LmPrev", previous.Texture(LmAttachment::kLm)},
                               {"LmDPrev", previous.Texture(LmAttachment::kLmD)},
                               {"LmCPrev", previous.Texture(LmAttachment::kLmC)},
                               {"FacePrev", tables.FacePrevious().Texture()},
                               {"Dup", frame.dup},
                               {"Gate", frame.gate}});
    pass.Picture(frame);
    pass.Holding(frame);
    pass.Float("PresenceThr", frame.presenceThr);
    pass.Float("Fps", frame.fps);
    pass.Float("Smoothing", frame.smoothing);
    DrawRowPass(pass, tables.LandmarksCurrent(), kLandmarkCount, frame.rows, *frame.quad);
    return true;
}

bool LandmarkTracking::FaceState(const FaceFrame& frame) const {
    if (!Ready() || frame.tables == nullptr || frame.quad == nullptr || !frame.tables->Exists()) return false;
    const FaceTables& tables = *frame.tables;
    const CanonicalFace& canon = frame.canonical != nullptr ? *frame.canonical : CanonicalFace::Get();
    const RenderTarget& landmarks = tables.LandmarksCurrent();
    FacePass pass(faceState_, {{"Host", frame.host},
                               {"MeshLm", frame.meshLm},
                               {"MeshFlag", frame.meshFlag},
                               {"Track", tables.track.Texture()},
                               {"Speed", tables.poseRaw.Texture(PoseRawCol::kSpeedAttachment)},
                               {"Lm", landmarks.Texture(LmAttachment::kLm)},
                               {"LmRaw", landmarks.Texture(LmAttachment::kLmRaw)},
                               {"FacePrev", tables.FacePrevious().Texture()},
                               {"Pose", tables.PoseCurrent().Texture()},
                               {"Dup", frame.dup},
                               {"Gate", frame.gate}});
    pass.Picture(frame);
    pass.Holding(frame);
    pass.Float("PresenceThr", frame.presenceThr);
    pass.Float("Fps", frame.fps);
    pass.Vec3("CanonTile", canon.tileCentre.x, canon.tileCentre.y, canon.tileCentre.z);
    pass.Vec3("CanonEyes", canon.eyeCentre.x, canon.eyeCentre.y, canon.eyeCentre.z);
    pass.Float("CanonEye", canon.eyeDistance);
    pass.Float("CanonFaceH", canon.faceHeight);
    pass.FloatArray("SigCX", canon.patternX, kPatternPointCount);
    pass.Float("DeadBand", frame.deadBand);
    pass.Float("JumpThr", frame.jumpThr);
    DrawRowPass(pass, tables.FaceCurrent(), FaceCol::kWidth, frame.rows, *frame.quad);
    return true;
}
