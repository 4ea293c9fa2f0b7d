/*
 * Draws the faces of a frame into the raster target with two instanced draws from one index
 * buffer: face and ring first as region 1, then the mouth as region 2. The order matters, because
 * the mouth is drawn without the depth test and so replaces region 1 wherever the two overlap. One
 * FaceMeshDraw spans both draws, and just the Region uniform and the depth test change between
 * them.
 */
#include "beauty/region_raster.h"

#include "beauty/face_mesh_draw.h"
#include "beauty/shader_sources.h"
#include "glsl_sources.h"
#include "gpu/gl.h"

const ShaderSource& RegionRasterVertexSource() {
    static const ShaderSource text =
        SlotPreludeSource() + glsl::beauty_warp_field + glsl::beauty_region_raster_vertex;
    return text;
}

bool RegionRaster::Create() {
    return program_.Create(RegionRasterVertexSource(),
                          SlotPreludeSource() + glsl::beauty_region_raster_fragment);
}

void RegionRaster::Release() { program_.Release(); }

void RegionRaster::Draw(const BeautyFrame& frame, const FaceSlotTargets& targets, const FaceMesh& mesh) const {
    const FaceMeshDraw draw(program_, frame, mesh, targets.raster, targets.slots);
    // The vertex text also serves the face-shape warp draw, so the mode is set explicitly.
    draw.pass().Int("WarpMode", 0);
    draw.pass().Float("Region", 1.f);
    // One instance a face. The null pointer is byte offset 0 in the bound index buffer; the
    // mouth's indices start at kMouthByteOffset.
    glDrawElementsInstanced(GL_TRIANGLES, FaceMesh::kFaceAndRingIndices, GL_UNSIGNED_SHORT, nullptr,
                            frame.facesToDraw);
    // The open mouth is region 2 even where folded-in lip triangles lie in front.
    glDisable(GL_DEPTH_TEST);
    draw.pass().Float("Region", 2.f);
    glDrawElementsInstanced(GL_TRIANGLES, FaceMesh::kMouthIndices, GL_UNSIGNED_SHORT,
                            reinterpret_cast<const void*>(FaceMesh::kMouthByteOffset), frame.facesToDraw);
}
