#include "beauty/reach_cells_draw.h"

#include "beauty/face_slot_targets.h"
#include "beauty/shader_sources.h"
#include "glsl_sources.h"
#include "gpu/gl.h"
#include "gpu/pass_cost.h"

const ShaderSource& ReachCellsVertexSource() {
    static const ShaderSource text(SlotPreludeSource() + glsl::gpu_cell_grid_vertex + glsl::beauty_reach_cells_vertex);
    return text;
}

void DrawOnReachCells(const Pass& pass, int32_t faces, int32_t cellSide, const float (*outOfReach)[4],
                      int32_t attachments, const ScreenQuad& quad) {
    for (int32_t k = 0; k < attachments; ++k) glClearBufferfv(GL_COLOR, k, outOfReach[k]);
    PassCostClear();
    // Point sprites shade each cell's square once; strips of two triangles
    // shade the blocks along their diagonals twice on a block rasteriser.
    const bool points = ScreenQuad::PointsReach(cellSide);
    pass.Int("ReachRows", kReachRes * faces);
    pass.Int("CellSide", cellSide);
    pass.Int("Points", points ? 1 : 0);
    const int32_t cells = kReachRes * kReachRes * faces;
    quad.DrawCells(cells, points);
}
