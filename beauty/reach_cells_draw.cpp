#include "beauty/reach_cells_draw.h"

#include "beauty/face_slot_targets.h"
#include "glsl_sources.h"
#include "gpu/gl.h"

const char* ReachCellsVertexSource() { return glsl::beauty_reach_cells_vertex; }

void DrawOnReachCells(const ShaderProgram& program, int32_t faces, int32_t cellSide, const float (*outOfReach)[4],
                      int32_t attachments, const ScreenQuad& quad) {
    for (int32_t k = 0; k < attachments; ++k) glClearBufferfv(GL_COLOR, k, outOfReach[k]);
    // Point sprites shade each cell's square once; strips of two triangles
    // shade the blocks along their diagonals twice on a block rasteriser.
    const bool points = ScreenQuad::PointsReach(cellSide);
    glUniform1i(program.UniformLocation("ReachRows"), kReachRes * faces);
    glUniform1i(program.UniformLocation("CellSide"), cellSide);
    glUniform1i(program.UniformLocation("Points"), points ? 1 : 0);
    const int32_t cells = kReachRes * kReachRes * faces;
    if (points) quad.DrawPoints(cells);
    else quad.DrawInstancedStrips(cells);
}
