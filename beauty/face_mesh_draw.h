// The set-up shared by the passes that draw the face mesh into per-face tiles
// (region raster, warp raster): the target cleared to zero with its depth at
// the far plane, the mesh and the face tables bound with the samplers and tile
// uniforms the mesh vertex stage reads, and nearest-wins depth testing with
// both clip distances on. Everything is given back when it goes out of scope.
#pragma once
#include "beauty/beauty_frame.h"
#include "beauty/face_mesh.h"
#include "gpu/render_target.h"
#include "gpu/scoped_bindings.h"
#include "gpu/shader_program.h"

class FaceMeshDraw {
public:
    // colorAttachments: how many of the target's colour attachments to clear.
    FaceMeshDraw(const ShaderProgram& program, const BeautyFrame& frame, const FaceMesh& mesh,
                 const RenderTarget& target, int32_t slots, int32_t colorAttachments);
    ~FaceMeshDraw();
    FaceMeshDraw(const FaceMeshDraw&) = delete;
    FaceMeshDraw& operator=(const FaceMeshDraw&) = delete;

private:
    ScopedDepthWrite depth_;
    ScopedShaderBinding shader_;
    ScopedVAOBinding array_;
    ScopedTextureBinding faceTable_, landmarks_, landmarksPrevious_, facePrevious_, pose_;
};
