#include "beauty/region_raster.h"

#include "beauty/shader_sources.h"
#include "glsl_sources.h"
#include "gpu/gl.h"
#include "gpu/pass_cost.h"
#include "gpu/pass_counter.h"
#include "gpu/scoped_bindings.h"

const std::string& RegionRasterVertexSource() {
    static const std::string text =
        SlotPreludeSource() + glsl::beauty_warp_field + glsl::beauty_region_raster_vertex;
    return text;
}

bool RegionRaster::Build() {
    return program_.Build(RegionRasterVertexSource(),
                          SlotPreludeSource() + glsl::beauty_region_raster_fragment);
}

void RegionRaster::Release() { program_.Release(); }

void RegionRaster::Draw(const BeautyFrame& frame, const FaceSlotTargets& targets, const FaceMesh& mesh) const {
    const RenderTarget& target = targets.raster;
    const ScopedDepthWrite depth;

    PassCounter += 1;
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    glViewport(0, 0, target.width, target.height);
    PassCostMark();
    const GLfloat zero[4] = {0.f, 0.f, 0.f, 0.f};
    glClearBufferfv(GL_COLOR, 0, zero);
    glClearBufferfv(GL_COLOR, 1, zero);
    const GLfloat farthest = 1.f;
    glClearBufferfv(GL_DEPTH, 0, &farthest);

    ScopedShaderBinding shader(program_.Id());
    ScopedVAOBinding array(mesh.MeshArray());
    ScopedTextureBinding faceTable(0, frame.faces.faceTable);
    ScopedTextureBinding landmarks(1, frame.faces.landmarks);
    ScopedTextureBinding landmarksPrevious(2, frame.faces.landmarksPrevious);
    ScopedTextureBinding facePrevious(3, frame.faces.facePrevious);
    glUniform1i(program_.UniformLocation("FaceT"), 0);
    glUniform1i(program_.UniformLocation("LmT"), 1);
    glUniform1i(program_.UniformLocation("LmPrevT"), 2);
    glUniform1i(program_.UniformLocation("FacePrevT"), 3);
    glUniform1i(program_.UniformLocation("B"), targets.slots);
    glUniform1f(program_.UniformLocation("Res"), float(kTileRes));
    glUniform1i(program_.UniformLocation("WarpMode"), 0);

    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CLIP_DISTANCE0);
    glEnable(GL_CLIP_DISTANCE1);
    glUniform1f(program_.UniformLocation("Region"), 1.f);
    glDrawElementsInstanced(GL_TRIANGLES, FaceMesh::kFaceAndRingIndices, GL_UNSIGNED_SHORT, nullptr,
                            frame.facesToDraw);
    // The open mouth is region 2 even where folded-in lip triangles lie in front.
    glDisable(GL_DEPTH_TEST);
    glUniform1f(program_.UniformLocation("Region"), 2.f);
    glDrawElementsInstanced(GL_TRIANGLES, FaceMesh::kMouthIndices, GL_UNSIGNED_SHORT,
                            reinterpret_cast<const void*>(FaceMesh::kMouthByteOffset), frame.facesToDraw);
    glDisable(GL_CLIP_DISTANCE0);
    glDisable(GL_CLIP_DISTANCE1);
}
