#include "beauty/face_mesh_draw.h"

#include "beauty/face_slot_targets.h"
#include "gpu/gl.h"
#include "gpu/pass_cost.h"
#include "gpu/pass_counter.h"

FaceMeshDraw::FaceMeshDraw(const ShaderProgram& program, const BeautyFrame& frame, const FaceMesh& mesh,
                           const RenderTarget& target, int32_t slots, int32_t colorAttachments)
    : shader_(program.Id()),
      array_(mesh.MeshArray()),
      faceTable_(0, frame.faces.faceTable),
      landmarks_(1, frame.faces.landmarks),
      landmarksPrevious_(2, frame.faces.landmarksPrevious),
      facePrevious_(3, frame.faces.facePrevious),
      pose_(4, frame.faces.pose) {
    PassCounter += 1;
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    glViewport(0, 0, target.width, target.height);
    PassCostMark();
    const GLfloat zero[4] = {0.f, 0.f, 0.f, 0.f};
    for (int32_t i = 0; i < colorAttachments; ++i) glClearBufferfv(GL_COLOR, i, zero);
    const GLfloat farthest = 1.f;
    glClearBufferfv(GL_DEPTH, 0, &farthest);
    PassCostClear(4);

    glUniform1i(program.UniformLocation("FaceT"), 0);
    glUniform1i(program.UniformLocation("LmT"), 1);
    glUniform1i(program.UniformLocation("LmPrevT"), 2);
    glUniform1i(program.UniformLocation("FacePrevT"), 3);
    glUniform1i(program.UniformLocation("PoseT"), 4);
    glUniform1i(program.UniformLocation("B"), slots);
    glUniform1f(program.UniformLocation("Res"), float(kTileRes));
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CLIP_DISTANCE0);
    glEnable(GL_CLIP_DISTANCE1);
}

FaceMeshDraw::~FaceMeshDraw() {
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CLIP_DISTANCE0);
    glDisable(GL_CLIP_DISTANCE1);
}
