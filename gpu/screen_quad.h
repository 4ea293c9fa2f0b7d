// The full-screen quad every full-target pass draws: two triangles (6 vertices)
// with clip-space position at attribute 0 and texture coordinate at attribute 1,
// texture coordinate (0, 0) at the bottom-left corner.
#pragma once
#include <cstdint>

class ScreenQuad {
public:
    ScreenQuad() = default;
    ScreenQuad(const ScreenQuad&) = delete;
    ScreenQuad& operator=(const ScreenQuad&) = delete;

    bool Initialise();
    void Draw() const;
    // instances strips of 4 vertices, which the vertex shader places from
    // gl_VertexID and gl_InstanceID alone (the quad's attributes go unused).
    void DrawInstancedStrips(int32_t instances) const;
    // count points, which the vertex shader places and sizes from gl_VertexID
    // alone (GL_PROGRAM_POINT_SIZE on is the caller's).
    void DrawPoints(int32_t count) const;
    void Release();
    bool Ready() const { return vao_ != 0; }

private:
    uint32_t vao_ = 0;
    uint32_t vbo_ = 0;
};
