// The set-up shared by the passes that draw the face mesh into per-face tiles
// (region raster, warp raster): the pass begun on the target cleared to zero
// with its depth at the far plane, the mesh and the face tables bound with the
// samplers and tile uniforms the mesh vertex stage reads, and nearest-wins
// depth testing with both clip distances on. Everything is given back when it
// goes out of scope.
// The bands are laid out for every face slot ("B" and the viewport), however
// few the target holds: a vertex then lands on the same window position, to
// the last bit, whatever rows the atlas has (the normalized position rounds
// differently for each band count); bands past the target fall outside it.
#pragma once
#include "beauty/beauty_frame.h"
#include "beauty/face_mesh.h"
#include "gpu/pass.h"
#include "gpu/render_target.h"
#include "gpu/scoped_bindings.h"
#include "gpu/shader_program.h"

class FaceMeshDraw {
public:
    FaceMeshDraw(const ShaderProgram& program, const BeautyFrame& frame, const FaceMesh& mesh,
                 const RenderTarget& target, int32_t slots);
    ~FaceMeshDraw();
    FaceMeshDraw(const FaceMeshDraw&) = delete;
    FaceMeshDraw& operator=(const FaceMeshDraw&) = delete;

    const Pass& pass() const { return pass_; }

private:
    ScopedDepthWrite depth_;
    Pass pass_;
    ScopedVAOBinding array_;
};
