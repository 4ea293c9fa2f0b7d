#version 410 core
// The output pass drawn cell by cell, one instance per cell of a grid of
// CellSide-pixel squares over the destination viewport. The full program
// draws the cells marked in "OutputCells" r (CellsMarked 1), the copy the
// others (CellsMarked 0) but those the composite covers (g); a cell a program
// does not draw collapses to a point and makes no fragment. AllCells 1 draws
// every cell with the full program.
uniform vec4 Vp;
uniform sampler2D OutputCells;
uniform int CellSide;
uniform int CellsMarked;
uniform int AllCells;

void main()
{
    ivec2 count = textureSize(OutputCells, 0);
    ivec2 cell = ivec2(gl_InstanceID % count.x, gl_InstanceID / count.x);
    vec2 mark = texelFetch(OutputCells, cell, 0).rg;
    bool marked = AllCells == 1 || mark.r > 0.5;
    bool drawn = CellsMarked == 1 ? marked : !marked && mark.g < 0.5;
    if (!drawn) {
        gl_Position = vec4(2.0, 2.0, 0.0, 1.0);
        return;
    }
    vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));
    vec2 px = min((vec2(cell) + corner) * float(CellSide), Vp.zw);
    gl_Position = vec4(px / Vp.zw * 2.0 - 1.0, 0.0, 1.0);
}
