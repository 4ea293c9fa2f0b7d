// The body statistics and blur runs, vertex stage (after the preludes, the
// cell-grid piece and the body-info piece, which also passes the mask's info
// row on to the fragments): one cell of BODY_GRID_CELL x BODY_GRID_CELL texels
// of the body grid, drawn when a marked cell ("BodyCells": the cells pass's
// marks for the statistics, the filter-cells pass's for the blurs) lies
// within this run's reach. The four blur runs go horizontal, vertical,
// horizontal, vertical; each reads its source up to D texels along its
// direction (D the farthest tap), so the coefficients on the marked cells
// need run k only that far, per axis, from them: the statistics (Stage 0) 2D
// across and 2D down, the first run D and 2D, the second D and D, the third 0
// and D, the last 0 and 0. WholeGrid 1 draws every cell.
uniform sampler2D BodyCells;
uniform float Sigma;
uniform int Stage;
uniform int WholeGrid;

bool Marked(ivec2 cell, ivec2 reach)
{
    ivec2 size = textureSize(BodyCells, 0);
    ivec2 lo = max(cell - reach, ivec2(0));
    ivec2 hi = min(cell + reach, size - 1);
    for (int y = lo.y; y <= hi.y; ++y)
        for (int x = lo.x; x <= hi.x; ++x)
            if (texelFetch(BodyCells, ivec2(x, y), 0).r > 0.5) return true;
    return false;
}

void main()
{
#ifdef BODY_INFO_FLAT
    PassBodyInfo();
#endif
    ivec2 size = textureSize(BodyCells, 0);
    int index = CellIndex();
    ivec2 cell = ivec2(index % size.x, index / size.x);
    gl_PointSize = float(BODY_GRID_CELL);
    int d = BodyTapReach(Sigma);
    ivec2 texels = Stage == 0   ? ivec2(2 * d)
                   : Stage == 1 ? ivec2(d, 2 * d)
                   : Stage == 2 ? ivec2(d)
                   : Stage == 3 ? ivec2(0, d)
                                : ivec2(0);
    ivec2 reach = (texels + BODY_GRID_CELL - 1) / BODY_GRID_CELL;
    if (WholeGrid == 0 && !Marked(cell, reach)) {
        gl_Position = vec4(2.0, 2.0, 0.0, 1.0);
        return;
    }
    gl_Position = vec4((vec2(cell) + CellCorner()) / vec2(size) * 2.0 - 1.0, 0.0, 1.0);
}
