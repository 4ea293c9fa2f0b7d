// The full-screen quad every full-target pass draws: two triangles (6 vertices)
// with clip-space position at attribute 0 and texture coordinate at attribute 1,
// texture coordinate (0, 0) at the bottom-left corner.
#pragma once
#include <cstdint>

#include "gpu/shader_source.h"

// Draws count point sprites from the bound vertex array, with program point
// size on for the draw only; the vertex shader places and sizes them.
void DrawPointSprites(int32_t count);

// The passthrough vertex stage of every screen-quad pass
// (attribute 0 "vPosition", 1 "vUV" -> "uv01").
ShaderSource ScreenQuadVertexSource();

class ScreenQuad {
public:
    ScreenQuad() = default;
    ScreenQuad(const ScreenQuad&) = delete;
    ScreenQuad& operator=(const ScreenQuad&) = delete;

    bool Create();
    void Draw() const;
    // cells cells of a grid whose vertex stage starts with the cell-grid
    // piece (gpu/cell_grid_vertex.glsl): as point sprites (program point size
    // on for the draw only), or as strips of 4 vertices placed from
    // gl_VertexID and gl_InstanceID alone (the quad's attributes go unused).
    // The caller sets "Points" to match.
    void DrawCells(int32_t cells, bool points) const;
    // Whether the context draws point sprites of this side in pixels.
    static bool PointsReach(int32_t side);
    void Release();
    bool Ready() const { return vao_ != 0; }

private:
    friend struct TestSeam;
    // Tests only: PointsReach answers false, as on a context whose points are
    // too small, so the strip and point paths can be compared.
    static bool pointsRefused_;

    uint32_t vao_ = 0;
    uint32_t vbo_ = 0;
};
