#include "face/landmark_tracking.h"

#include <cstdlib>

#include "face/row_pass.h"
#include "ffgl/scoped_bindings.h"
#include "glsl_sources.h"
#include "gpu/gl.h"

float CropDeadBand() { return std::getenv("VLV_NODB") != nullptr ? 0.f : 1.f; }

bool LandmarkTracking::Setup() {
    Release();
    const bool ok =
        landmarks_.Build(FaceVertexSource(), FaceFragmentSource({glsl::face_mesh_decode, glsl::face_pose_rows,
                                                                 glsl::face_landmark_smoothing})) &&
        faceState_.Build(FaceVertexSource(),
                         FaceFragmentSource({glsl::face_mesh_decode, glsl::face_pose_rows, glsl::face_face_state}));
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
    ScopedShaderBinding shader(landmarks_.Id());
    const uint32_t units[11] = {frame.host,
                                frame.meshLm,
                                frame.meshFlag,
                                tables.track.Texture(),
                                tables.poseRaw.Texture(PoseRawCol::kSpeedAttachment),
                                tables.poseRaw.Texture(0),
                                tables.PoseCurrent().Texture(),
                                previous.Texture(LmAttachment::kLm),
                                previous.Texture(LmAttachment::kLmD),
                                previous.Texture(LmAttachment::kLmC),
                                frame.dup};
    BindTextureUnits(units, 11);
    glUniform1i(landmarks_.UniformLocation("Host"), 0);
    glUniform1i(landmarks_.UniformLocation("MeshLm"), 1);
    glUniform1i(landmarks_.UniformLocation("MeshFlag"), 2);
    glUniform1i(landmarks_.UniformLocation("Track"), 3);
    glUniform1i(landmarks_.UniformLocation("Speed"), 4);
    glUniform1i(landmarks_.UniformLocation("PoseRaw"), 5);
    glUniform1i(landmarks_.UniformLocation("PoseF"), 6);
    glUniform1i(landmarks_.UniformLocation("LmPrev"), 7);
    glUniform1i(landmarks_.UniformLocation("LmDPrev"), 8);
    glUniform1i(landmarks_.UniformLocation("LmCPrev"), 9);
    glUniform1i(landmarks_.UniformLocation("Dup"), 10);
    glUniform2f(landmarks_.UniformLocation("MaxUV"), frame.maxUV[0], frame.maxUV[1]);
    glUniform2f(landmarks_.UniformLocation("ImgSize"), frame.imgSize[0], frame.imgSize[1]);
    glUniform1i(landmarks_.UniformLocation("Hold"), frame.hold ? 1 : 0);
    glUniform1i(landmarks_.UniformLocation("HoldMove"), frame.holdMove ? 1 : 0);
    glUniform1f(landmarks_.UniformLocation("PresenceThr"), frame.presenceThr);
    glUniform1f(landmarks_.UniformLocation("Fps"), frame.fps);
    glUniform1f(landmarks_.UniformLocation("Smoothing"), frame.smoothing);
    DrawRowPass(tables.LandmarksCurrent(), kLandmarkCount, frame.rows, *frame.quad);
    UnbindTextureUnits(11);
    return true;
}

bool LandmarkTracking::FaceState(const FaceFrame& frame) const {
    if (!Ready() || frame.tables == nullptr || frame.quad == nullptr || !frame.tables->Exists()) return false;
    const FaceTables& tables = *frame.tables;
    const CanonicalFace& canon = frame.canonical != nullptr ? *frame.canonical : CanonicalFace::Get();
    const RenderTarget& landmarks = tables.LandmarksCurrent();
    ScopedShaderBinding shader(faceState_.Id());
    const uint32_t units[10] = {frame.host,
                                frame.meshLm,
                                frame.meshFlag,
                                tables.track.Texture(),
                                tables.poseRaw.Texture(PoseRawCol::kSpeedAttachment),
                                landmarks.Texture(LmAttachment::kLm),
                                landmarks.Texture(LmAttachment::kLmRaw),
                                tables.FacePrevious().Texture(),
                                tables.PoseCurrent().Texture(),
                                frame.dup};
    BindTextureUnits(units, 10);
    glUniform1i(faceState_.UniformLocation("Host"), 0);
    glUniform1i(faceState_.UniformLocation("MeshLm"), 1);
    glUniform1i(faceState_.UniformLocation("MeshFlag"), 2);
    glUniform1i(faceState_.UniformLocation("Track"), 3);
    glUniform1i(faceState_.UniformLocation("Speed"), 4);
    glUniform1i(faceState_.UniformLocation("Lm"), 5);
    glUniform1i(faceState_.UniformLocation("LmRaw"), 6);
    glUniform1i(faceState_.UniformLocation("FacePrev"), 7);
    glUniform1i(faceState_.UniformLocation("Pose"), 8);
    glUniform1i(faceState_.UniformLocation("Dup"), 9);
    glUniform2f(faceState_.UniformLocation("MaxUV"), frame.maxUV[0], frame.maxUV[1]);
    glUniform2f(faceState_.UniformLocation("ImgSize"), frame.imgSize[0], frame.imgSize[1]);
    glUniform1i(faceState_.UniformLocation("Hold"), frame.hold ? 1 : 0);
    glUniform1i(faceState_.UniformLocation("HoldMove"), frame.holdMove ? 1 : 0);
    glUniform1f(faceState_.UniformLocation("PresenceThr"), frame.presenceThr);
    glUniform1f(faceState_.UniformLocation("Fps"), frame.fps);
    glUniform3f(faceState_.UniformLocation("CanonTile"), canon.tileCentre.x, canon.tileCentre.y,
                canon.tileCentre.z);
    glUniform3f(faceState_.UniformLocation("CanonEyes"), canon.eyeCentre.x, canon.eyeCentre.y,
                canon.eyeCentre.z);
    glUniform1f(faceState_.UniformLocation("CanonEye"), canon.eyeDistance);
    glUniform1f(faceState_.UniformLocation("CanonFaceH"), canon.faceHeight);
    glUniform1fv(faceState_.UniformLocation("SigCX"), kPatternPointCount, canon.patternX);
    glUniform1f(faceState_.UniformLocation("DeadBand"), frame.deadBand);
    glUniform1f(faceState_.UniformLocation("JumpThr"), frame.jumpThr);
    DrawRowPass(tables.FaceCurrent(), FaceCol::kWidth, frame.rows, *frame.quad);
    UnbindTextureUnits(10);
    return true;
}
