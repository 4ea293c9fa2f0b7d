#include "beauty/face_reach.h"

#include "beauty/shader_sources.h"
#include "glsl_sources.h"
#include "gpu/pass.h"
#include "gpu/scoped_bindings.h"

bool FaceReach::Build() {
    const std::string& vertex = ScreenQuadVertexSource();
    return cells_.Build(vertex, SlotPreludeSource() + glsl::beauty_face_reach_cells) &&
           reach_.Build(vertex, SlotPreludeSource() + glsl::beauty_slot_gaussian_taps + glsl::beauty_face_reach);
}

void FaceReach::Release() {
    cells_.Release();
    reach_.Release();
}

void FaceReach::Draw(const BeautyFrame& frame, FaceSlotTargets& targets, const ScreenQuad& quad,
                     bool wholeTiles) const {
    BeginPass(targets.reachCells, kReachRes, kReachRes * frame.facesToDraw);
    {
        ScopedShaderBinding shader(cells_.Id());
        ScopedTextureBinding faceTable(0, frame.faces.faceTable);
        ScopedTextureBinding regions(1, targets.raster.Texture(0));
        glUniform1i(cells_.UniformLocation("FaceT"), 0);
        glUniform1i(cells_.UniformLocation("Ras0"), 1);
        glUniform1i(cells_.UniformLocation("B"), targets.slots);
        quad.Draw();
    }
    BeginPass(targets.reach, kReachRes, kReachRes * frame.facesToDraw);
    ScopedShaderBinding shader(reach_.Id());
    ScopedTextureBinding faceTable(0, frame.faces.faceTable);
    ScopedTextureBinding cells(1, targets.reachCells.Texture(0));
    glUniform1i(reach_.UniformLocation("FaceT"), 0);
    glUniform1i(reach_.UniformLocation("Cells"), 1);
    glUniform1i(reach_.UniformLocation("B"), targets.slots);
    // The guided filter's own radius: the reach follows its taps exactly.
    glUniform1f(reach_.UniformLocation("Bs"), float(kFilterRes));
    glUniform1f(reach_.UniformLocation("Sigma"), frame.settings.sigma);
    glUniform1f(reach_.UniformLocation("Res"), float(kTileRes));
    glUniform1i(reach_.UniformLocation("WholeTiles"), wholeTiles ? 1 : 0);
    quad.Draw();
}
