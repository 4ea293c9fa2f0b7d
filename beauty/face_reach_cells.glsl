// Which cells of a face tile hold any of the face raster: 1 where some tile
// texel of the cell has the face or its ring drawn ("Ras0" near above 0).
uniform sampler2D Ras0;

layout(location = 0) out vec4 cell;

void main()
{
    ivec2 q = ivec2(gl_FragCoord.xy);
    int b = q.y / SLOT_REACH_RES;
    cell = vec4(0.0);
    if (!Active(b)) return;
    ivec2 base = q * SLOT_REACH_CELL;
    float near = 0.0;
    for (int j = 0; j < SLOT_REACH_CELL; ++j)
        for (int i = 0; i < SLOT_REACH_CELL; ++i) near = max(near, texelFetch(Ras0, base + ivec2(i, j), 0).b);
    cell = vec4(near > 0.0 ? 1.0 : 0.0);
}
