// Marks the cells of BODY_GRID_CELL x BODY_GRID_CELL texels of the body grid
// whose statistics hold skin: a sample weight above the floor of 1e-4 that
// every statistics sample gets. Where no weight within the blurs' reach
// comes to kSkinWeight, the coefficients' coverage (four times the blurred
// weight, blurred again: weighted means) stays below 0.0016, well under the
// 0.003 a picture pass needs before it uses them. Cells the statistics left out this frame hold stale
// values here; the filter-cells pass reads only cells they worked on.
uniform sampler2D Stats;

out vec4 o;

const float kSkinWeight = 0.0004;

void main()
{
    ivec2 base = ivec2(gl_FragCoord.xy) * BODY_GRID_CELL;
    float most = 0.0;
    for (int y = 0; y < BODY_GRID_CELL; ++y)
        for (int x = 0; x < BODY_GRID_CELL; ++x) most = max(most, texelFetch(Stats, base + ivec2(x, y), 0).a);
    o = vec4(most >= kSkinWeight ? 1.0 : 0.0);
}
