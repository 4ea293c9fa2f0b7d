// The output pass drawn cell by cell, over a grid of CellSide-pixel squares
// on the destination viewport (after the preludes and the cell-grid piece;
// the full program's with BODY_INFO_FLAT after the body-info piece too).
// The full program draws the cells marked in "OutputCells" r (CellsMarked 1),
// the copy the others (CellsMarked 0) but those the composite covers (g); a
// cell a program does not draw collapses to a point and makes no fragment.
// AllCells 1 draws every cell with the full program.
uniform vec4 Vp;
uniform sampler2D OutputCells;
uniform int CellSide;
uniform int CellsMarked;
uniform int AllCells;

void main()
{
#ifdef BODY_INFO_FLAT
    PassBodyInfo();
#endif
    ivec2 count = textureSize(OutputCells, 0);
    int index = CellIndex();
    ivec2 cell = ivec2(index % count.x, index / count.x);
    gl_PointSize = float(CellSide);
    vec2 mark = texelFetch(OutputCells, cell, 0).rg;
    bool marked = AllCells == 1 || mark.r > 0.5;
    bool drawn = CellsMarked == 1 ? marked : !marked && mark.g < 0.5;
    if (!drawn) {
        gl_Position = vec4(2.0, 2.0, 0.0, 1.0);
        return;
    }
    vec2 side = vec2(float(CellSide));
    vec2 px = (vec2(cell) + CellCorner()) * side;
    // A cell the viewport's edge cuts: a strip stops at the edge; a point's
    // square moves inside, over part of its neighbour, which the full program
    // then draws as it would anyway, and the caller's scissor keeps it inside
    // the viewport.
    px = Points == 1 ? min(px, max(Vp.zw - 0.5 * side, 0.5 * Vp.zw)) : min(px, Vp.zw);
    gl_Position = vec4(px / Vp.zw * 2.0 - 1.0, 0.0, 1.0);
}
