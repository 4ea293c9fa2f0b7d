#version 410 core
// The per-texel face passes drawn only on the cells of each face tile in
// every face pixel's reach ("Reach" r), one cell of CellSide x CellSide
// texels of the pass's target per reach cell: a point sprite (vertex
// gl_VertexID) with Points 1, else a strip of two triangles (instance
// gl_InstanceID). A cell out of reach collapses and makes no fragment.
uniform sampler2D Reach;
uniform int ReachRows;   // rows of reach cells the pass covers
uniform int CellSide;
uniform int Points;

void main()
{
    int columns = textureSize(Reach, 0).x;
    int index = Points == 1 ? gl_VertexID : gl_InstanceID;
    ivec2 cell = ivec2(index % columns, index / columns);
    gl_PointSize = float(CellSide);
    if (texelFetch(Reach, cell, 0).r < 0.5) {
        gl_Position = vec4(2.0, 2.0, 0.0, 1.0);
        return;
    }
    vec2 corner = Points == 1 ? vec2(0.5) : vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));
    vec2 p = (vec2(cell) + corner) / vec2(float(columns), float(ReachRows));
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
