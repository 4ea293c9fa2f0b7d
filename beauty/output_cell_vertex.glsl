#version 410 core
// The output pass drawn cell by cell, one instance per cell of a grid of
// CellSide-pixel squares over the destination viewport. The full program
// draws the cells marked in "OutputCells" r (CellsMarked 1), the copy the
// others (CellsMarked 0) but those the composite covers (g); a cell a program
// does not draw collapses to a point and makes no fragment. AllCells 1 draws
// every cell with the full program. With Points 1 each cell is one point
// sprite (vertex gl_VertexID) instead of a strip of two triangles (instance
// gl_InstanceID): a rasteriser that shades whole blocks shades those along a
// strip's diagonal twice, a point's square once.
uniform vec4 Vp;
uniform sampler2D OutputCells;
uniform int CellSide;
uniform int CellsMarked;
uniform int AllCells;
uniform int Points;

void main()
{
    ivec2 count = textureSize(OutputCells, 0);
    int index = Points == 1 ? gl_VertexID : gl_InstanceID;
    ivec2 cell = ivec2(index % count.x, index / count.x);
    gl_PointSize = float(CellSide);
    vec2 mark = texelFetch(OutputCells, cell, 0).rg;
    bool marked = AllCells == 1 || mark.r > 0.5;
    bool drawn = CellsMarked == 1 ? marked : !marked && mark.g < 0.5;
    if (!drawn) {
        gl_Position = vec4(2.0, 2.0, 0.0, 1.0);
        return;
    }
    if (Points == 1) {
        // The point's square is the cell's. A cell the viewport's edge cuts
        // has its square moved inside, over part of its neighbour, which the
        // full program then draws as it would anyway; the caller's scissor
        // keeps the square inside the viewport.
        vec2 side = vec2(float(CellSide));
        vec2 centre = min((vec2(cell) + 0.5) * side, max(Vp.zw - 0.5 * side, 0.5 * Vp.zw));
        gl_Position = vec4(centre / Vp.zw * 2.0 - 1.0, 0.0, 1.0);
        return;
    }
    vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));
    vec2 px = min((vec2(cell) + corner) * float(CellSide), Vp.zw);
    gl_Position = vec4(px / Vp.zw * 2.0 - 1.0, 0.0, 1.0);
}
