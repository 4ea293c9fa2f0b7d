// Marks the cells of BODY_GRID_CELL x BODY_GRID_CELL texels of the body grid
// whose coefficients a picture pass can read: a lookup reads them only at view
// points a mask texel above the person threshold reaches (the person weight
// is 0 elsewhere), so a cell is marked when any latest, previous or face-area
// mask texel within reach of its texels is above it. The statistics and the
// blurs then work only on the marked cells and those within their taps' reach.
out vec4 o;

void main()
{
    ivec2 cell = ivec2(gl_FragCoord.xy);
    // Mask texels half a cell side (the grid has twice the mask's texels); a
    // filtered grid lookup and the filtered mask lookup at the same point reach
    // one texel beyond, one more is to spare.
    const int side = BODY_GRID_CELL / 2;
    ivec2 lo = max(cell * side - 2, ivec2(0));
    ivec2 hi = min(cell * side + side + 1, ivec2(255, 143));
    float most = 0.0;
    for (int y = lo.y; y <= hi.y; ++y)
        for (int x = lo.x; x <= hi.x; ++x) {
            vec3 m = texelFetch(BodyM, ivec2(x, y), 0).rgb;
            most = max(most, max(m.x, max(m.y, m.z)));
        }
    o = vec4(most > kPersonSure ? 1.0 : 0.0);
}
