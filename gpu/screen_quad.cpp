/*
 * Keeps one vertex array and one buffer with two triangles covering clip space, and draws either
 * them or a grid of cells. Until Create has succeeded both draws return at once, because they test
 * the vertex array name. The caller supplies the program, the target and the viewport.
 */
#include "gpu/screen_quad.h"

#include "glsl_sources.h"
#include "gpu/gl.h"
#include "gpu/scoped_bindings.h"

namespace {
// x, y, u, v per vertex; unflipped: v = 0 at the bottom.
const float kQuadVertices[6 * 4] = {
    -1.f, -1.f, 0.f, 0.f,   1.f, -1.f, 1.f, 0.f,   1.f, 1.f, 1.f, 1.f,
    -1.f, -1.f, 0.f, 0.f,   1.f,  1.f, 1.f, 1.f,  -1.f, 1.f, 0.f, 1.f,
};
}

bool ScreenQuad::Create() {
    Release();
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    // Either name may be missing; Release deletes whichever one was made.
    if (vao_ == 0 || vbo_ == 0) {
        Release();
        return false;
    }
    ScopedVAOBinding vaoBinding(vao_);
    ScopedArrayBufferBinding bufferBinding(vbo_);
    glBufferData(GL_ARRAY_BUFFER, sizeof(kQuadVertices), kQuadVertices, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    // A vertex is 4 floats, 16 bytes, and its texture coordinate follows the two position floats,
    // at byte 8.
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float),
                          reinterpret_cast<const void*>(2 * sizeof(float)));
    return true;
}

void ScreenQuad::Draw() const {
    if (vao_ == 0) return;
    ScopedVAOBinding vaoBinding(vao_);
    glDrawArrays(GL_TRIANGLES, 0, 6);
}

void DrawPointSprites(int32_t count) {
    if (count <= 0) return;
    const ScopedKeep keep(kKeepSwitches);
    glEnable(GL_PROGRAM_POINT_SIZE);
    glDrawArrays(GL_POINTS, 0, count);
}

void ScreenQuad::DrawCells(int32_t cells, bool points) const {
    if (vao_ == 0 || cells <= 0) return;
    ScopedVAOBinding vaoBinding(vao_);
    if (points) DrawPointSprites(cells);
    else glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, cells);
}

bool ScreenQuad::pointsRefused_ = false;

bool ScreenQuad::PointsReach(int32_t side) {
    if (pointsRefused_) return false;
    GLfloat sizes[2] = {0.f, 0.f};
    glGetFloatv(GL_POINT_SIZE_RANGE, sizes);
    // The upper end of the range decides: with a largest size of 64, side 64 passes and 65 does
    // not.
    return sizes[1] >= float(side);
}

void ScreenQuad::Release() {
    // Zeroing the names makes a second call do nothing, which Create relies on when it starts with
    // Release.
    if (vbo_ != 0) glDeleteBuffers(1, &vbo_);
    if (vao_ != 0) glDeleteVertexArrays(1, &vao_);
    vbo_ = 0;
    vao_ = 0;
}

ShaderSource ScreenQuadVertexSource() { return ShaderSource(glsl::gpu_screen_quad_vertex); }
