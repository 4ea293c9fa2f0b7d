// The per-texel face passes drawn only on the cells of each face tile in
// every face pixel's reach ("Reach" r), one cell of CellSide x CellSide
// texels of the pass's target per reach cell. A cell out of reach collapses
// and makes no fragment. Follows the slot prelude and the cell-grid piece.
uniform sampler2D Reach;
uniform int ReachRows;   // rows of reach cells the pass covers
uniform int CellSide;

void main()
{
    int columns = textureSize(Reach, 0).x;
    int index = CellIndex();
    ivec2 cell = ivec2(index % columns, index / columns);
    gl_PointSize = float(CellSide);
    if (texelFetch(Reach, cell, 0).r < 0.5) {
        gl_Position = vec4(2.0, 2.0, 0.0, 1.0);
        return;
    }
    vec2 p = (vec2(cell) + CellCorner()) / vec2(float(columns), float(ReachRows));
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
