// Marks the cells of the body grid whose coefficients the blurs must get
// right: cells a picture pass can read ("BodyCells", the cells pass's marks)
// with a skin cell ("SkinCells") within the four blurs' reach, two runs along
// each axis. Elsewhere the coefficients' coverage stays below what a picture
// pass needs, so no lookup there uses them and they may stay zero. The
// statistics worked on every cell within that reach of a marked cell, so the
// skin cells read here are this frame's.
uniform sampler2D BodyCells;
uniform sampler2D SkinCells;
uniform float Sigma;

out vec4 o;

void main()
{
    ivec2 cell = ivec2(gl_FragCoord.xy);
    o = vec4(0.0);
    if (texelFetch(BodyCells, cell, 0).r < 0.5) return;
    int reach = (2 * BodyTapReach(Sigma) + BODY_GRID_CELL - 1) / BODY_GRID_CELL;
    ivec2 lo = max(cell - reach, ivec2(0));
    ivec2 hi = min(cell + reach, textureSize(SkinCells, 0) - 1);
    for (int y = lo.y; y <= hi.y; ++y)
        for (int x = lo.x; x <= hi.x; ++x)
            if (texelFetch(SkinCells, ivec2(x, y), 0).r > 0.5) {
                o = vec4(1.0);
                return;
            }
}
