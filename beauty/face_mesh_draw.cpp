/*
 * Sets up a mesh draw in the constructor and switches its depth test and clip distances off in the
 * destructor, so the draw call belongs within the object's lifetime.
 */
#include "beauty/face_mesh_draw.h"

#include "beauty/face_slot_targets.h"
#include "gpu/gl.h"
#include "gpu/pass_cost.h"

FaceMeshDraw::FaceMeshDraw(const ShaderProgram& program, const BeautyFrame& frame, const FaceMesh& mesh,
                           const RenderTarget& target, int32_t slots)
    : pass_(program, {{"FaceT", frame.faces.faceTable},
                      {"LmT", frame.faces.landmarks},
                      {"LmPrevT", frame.faces.landmarksPrevious},
                      {"FacePrevT", frame.faces.facePrevious},
                      {"PoseT", frame.faces.pose}}),
      array_(mesh.MeshArray()) {
    pass_.Begin(target, target.width, kTileRes * slots);
    // Clearing depth obeys the depth write mask, which is why depth_ is declared first and so
    // built before this.
    const GLfloat farthest = 1.f;
    glClearBufferfv(GL_DEPTH, 0, &farthest);
    PassCostClearDepth(4);
    pass_.Int("B", slots);
    pass_.Float("Res", float(kTileRes));
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CLIP_DISTANCE0);
    glEnable(GL_CLIP_DISTANCE1);
}

FaceMeshDraw::~FaceMeshDraw() {
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CLIP_DISTANCE0);
    glDisable(GL_CLIP_DISTANCE1);
}
