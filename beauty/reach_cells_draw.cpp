#include "beauty/reach_cells_draw.h"

#include "beauty/face_slot_targets.h"
#include "beauty/shader_sources.h"
#include "glsl_sources.h"
#include "gpu/gl.h"
#include "gpu/pass_cost.h"
#include "gpu/scoped_bindings.h"

const std::string& ReachCellsVertexSource() {
    static const std::string text(SlotPreludeSource() + glsl::gpu_cell_grid_vertex + glsl::beauty_reach_cells_vertex);
    return text;
}

void DrawOnReachCells(const ShaderProgram& program, int32_t faces, int32_t cellSide, const float (*outOfReach)[4],
                      int32_t attachments, ReachClear clear, const ScreenQuad& quad) {
    if (clear == ReachClear::kWholeTarget) {
        for (int32_t k = 0; k < attachments; ++k) glClearBufferfv(GL_COLOR, k, outOfReach[k]);
        PassCostClear();
    } else {
        // Only the slots this frame draws: nothing reads the others.
        GLint viewport[4] = {0, 0, 0, 0};
        glGetIntegerv(GL_VIEWPORT, viewport);
        const float box[4] = {float(viewport[0]), float(viewport[1]), float(viewport[2]), float(viewport[3])};
        const ScopedScissor scissor(box);
        for (int32_t k = 0; k < attachments; ++k) glClearBufferfv(GL_COLOR, k, outOfReach[k]);
        PassCostClear();
    }
    // Point sprites shade each cell's square once; strips of two triangles
    // shade the blocks along their diagonals twice on a block rasteriser.
    const bool points = ScreenQuad::PointsReach(cellSide);
    glUniform1i(program.UniformLocation("ReachRows"), kReachRes * faces);
    glUniform1i(program.UniformLocation("CellSide"), cellSide);
    glUniform1i(program.UniformLocation("Points"), points ? 1 : 0);
    const int32_t cells = kReachRes * kReachRes * faces;
    quad.DrawCells(cells, points);
}
