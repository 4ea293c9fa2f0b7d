/*
 * Draws the face mesh into the warp target, one instance a face, with the shape field's inputs set
 * from the canonical face and the frame's shape settings. SetWarpFieldUniforms stands apart from
 * the class so that other programs including the field receive the same placement.
 */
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
    // Dividing by the eye distance makes the result independent of the canonical mesh's units: x
    // values 2 and 4 with the centre at 0 and an eye distance of 6 give 0.5.
    const CanonVec3& p = face.Point(a);
    const CanonVec3& q = face.Point(b);
    return {(0.5f * (p.x + q.x) - face.eyeCentre.x) / face.eyeDistance,
            (0.5f * (p.y + q.y) - face.eyeCentre.y) / face.eyeDistance};
}

void SetPoint(const Pass& pass, const char* name, FacePoint p) {
    pass.Vec2(name, p.x, p.y);
}

}  // namespace

void SetWarpFieldUniforms(const Pass& pass, const ShapeSettings& shape) {
    const CanonicalFace& face = CanonicalFace::Get();
    pass.FloatArray("S", shape.s, kShapeControls);
    pass.Vec3("CEyeC", face.eyeCentre.x, face.eyeCentre.y, face.eyeCentre.z);
    pass.Float("CUnit", face.eyeDistance);
    SetPoint(pass, "CEyeR", InFieldFrame(face, kEyeOuterR, kEyeInnerR));
    SetPoint(pass, "CEyeL", InFieldFrame(face, kEyeOuterL, kEyeInnerL));
    SetPoint(pass, "CMouth", InFieldFrame(face, kLipUpper, kLipLower));
    // A corner is a single landmark; passing it twice makes the mean the point itself.
    SetPoint(pass, "CCornerR", InFieldFrame(face, kCornerR, kCornerR));
    SetPoint(pass, "CCornerL", InFieldFrame(face, kCornerL, kCornerL));
}

bool FaceWarp::Create() {
    // The uniforms divide by the canonical eye distance, so without a valid canonical face the
    // pass is not created.
    if (!CanonicalFace::Get().Valid()) return false;
    return program_.Create(RegionRasterVertexSource(), SlotPreludeSource() + glsl::beauty_warp_draw_fragment);
}

void FaceWarp::Release() { program_.Release(); }

void FaceWarp::Draw(const BeautyFrame& frame, const FaceSlotTargets& targets, const FaceMesh& mesh) const {
    const FaceMeshDraw draw(program_, frame, mesh, targets.warp, targets.slots);
    // Uniforms go to the pass that FaceMeshDraw holds, so they must be set while it lives and
    // before the draw call.
    draw.pass().Int("WarpMode", 1);
    SetWarpFieldUniforms(draw.pass(), frame.shape);
    // The null pointer is offset 0 into the bound index buffer. A count of 0 faces draws nothing.
    glDrawElementsInstanced(GL_TRIANGLES, FaceMesh::kFaceAndRingIndices, GL_UNSIGNED_SHORT, nullptr,
                            frame.facesToDraw);
}
