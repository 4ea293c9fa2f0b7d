#include "beauty/face_warp.h"

#include "beauty/face_mesh_draw.h"
#include "beauty/region_raster.h"
#include "beauty/shader_sources.h"
#include "face/canonical_face.h"
#include "glsl_sources.h"
#include "gpu/gl.h"

namespace {

// Canonical face landmarks the field is placed by.
constexpr int32_t kEyeOuterR = 33, kEyeInnerR = 133, kEyeOuterL = 263, kEyeInnerL = 362;
constexpr int32_t kLipUpper = 13, kLipLower = 14, kCornerR = 61, kCornerL = 291;

struct FacePoint {
    float x, y;
};

// A canonical point (the mean of two landmarks) in the field's frame: eye
// distances from the canonical eye centre.
FacePoint InFieldFrame(const CanonicalFace& face, int32_t a, int32_t b) {
    const CanonVec3& p = face.Point(a);
    const CanonVec3& q = face.Point(b);
    return {(0.5f * (p.x + q.x) - face.eyeCentre.x) / face.eyeDistance,
            (0.5f * (p.y + q.y) - face.eyeCentre.y) / face.eyeDistance};
}

void SetPoint(const ShaderProgram& program, const char* name, FacePoint p) {
    glUniform2f(program.UniformLocation(name), p.x, p.y);
}

}  // namespace

void SetWarpFieldUniforms(const ShaderProgram& program, const ShapeSettings& shape) {
    const CanonicalFace& face = CanonicalFace::Get();
    glUniform1fv(program.UniformLocation("S"), kShapeControls, shape.s);
    glUniform3f(program.UniformLocation("CEyeC"), face.eyeCentre.x, face.eyeCentre.y, face.eyeCentre.z);
    glUniform1f(program.UniformLocation("CUnit"), face.eyeDistance);
    SetPoint(program, "CEyeR", InFieldFrame(face, kEyeOuterR, kEyeInnerR));
    SetPoint(program, "CEyeL", InFieldFrame(face, kEyeOuterL, kEyeInnerL));
    SetPoint(program, "CMouth", InFieldFrame(face, kLipUpper, kLipLower));
    SetPoint(program, "CCornerR", InFieldFrame(face, kCornerR, kCornerR));
    SetPoint(program, "CCornerL", InFieldFrame(face, kCornerL, kCornerL));
}

bool FaceWarp::Create() {
    if (!CanonicalFace::Get().Valid()) return false;
    return program_.Create(RegionRasterVertexSource(), SlotPreludeSource() + glsl::beauty_warp_draw_fragment);
}

void FaceWarp::Release() { program_.Release(); }

void FaceWarp::Draw(const BeautyFrame& frame, const FaceSlotTargets& targets, const FaceMesh& mesh) const {
    const FaceMeshDraw draw(program_, frame, mesh, targets.warp, targets.slots);
    draw.pass().Int("WarpMode", 1);
    SetWarpFieldUniforms(program_, frame.shape);
    glDrawElementsInstanced(GL_TRIANGLES, FaceMesh::kFaceAndRingIndices, GL_UNSIGNED_SHORT, nullptr,
                            frame.facesToDraw);
}
