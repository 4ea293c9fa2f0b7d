#include "beauty/reach_cells_draw.h"

#include "beauty/face_slot_targets.h"
#include "glsl_sources.h"
#include "gpu/gl.h"

const char* ReachCellsVertexSource() { return glsl::beauty_reach_cells_vertex; }

void DrawOnReachCells(const ShaderProgram& program, int32_t faces, int32_t cellSide, const float (*outOfReach)[4],
                      int32_t attachments, const ScreenQuad& quad) {
    for (int32_t k = 0; k < attachments; ++k) glClearBufferfv(GL_COLOR, k, outOfReach[k]);
    GLfloat sizes[2] = {0.f, 0.f};
    glGetFloatv(GL_POINT_SIZE_RANGE, sizes);
    // Point sprites shade each cell's square once; strips of two triangles
    // shade the blocks along their diagonals twice on a block rasteriser.
    const bool points = sizes[1] >= float(cellSide);
    glUniform1i(program.UniformLocation("ReachRows"), kReachRes * faces);
    glUniform1i(program.UniformLocation("CellSide"), cellSide);
    glUniform1i(program.UniformLocation("Points"), points ? 1 : 0);
    const int32_t cells = kReachRes * kReachRes * faces;
    if (!points) {
        quad.DrawInstancedStrips(cells);
        return;
    }
    const GLboolean pointSize = glIsEnabled(GL_PROGRAM_POINT_SIZE);
    glEnable(GL_PROGRAM_POINT_SIZE);
    quad.DrawPoints(cells);
    if (!pointSize) glDisable(GL_PROGRAM_POINT_SIZE);
}
