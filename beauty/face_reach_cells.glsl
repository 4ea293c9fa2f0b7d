// Per cell of a face tile, from the region raster ("Ras0") and the shape warp
// ("WarpT"):
//   r: 1 where some tile texel of the cell has the face or its ring drawn
//      (near above 0), the seed of the filters' reach;
//   g: 1 where the composite may keep a pixel of the cell: a filtered raster
//      lookup there can see near above 0 (texels of the cell and one beyond
//      it), or a warp lookup can see the warp drawn. Elsewhere the composite
//      discards every pixel, so it draws nothing there;
//   b: the least near a filtered raster lookup in the cell can see, for the
//      output pass: where it is clearly above the composite's threshold the
//      composite replaces every pixel.
uniform sampler2D Ras0;
uniform sampler2D WarpT;
uniform int UseWarp;

layout(location = 0) out vec4 cell;

void main()
{
    ivec2 q = ivec2(gl_FragCoord.xy);
    int b = q.y / SLOT_REACH_RES;
    cell = vec4(0.0);
    if (!Active(b)) return;
    ivec2 base = q * SLOT_REACH_CELL;
    // Gathers of 2 x 2 texels from two before the cell to two after it: the
    // ones beyond the cell only widen the maxima and lower the minimum
    // (texels of a neighbouring slot or wrapped round included), which keeps
    // every mark on the safe side.
    vec2 rasterSize = vec2(textureSize(Ras0, 0));
    vec2 warpSize = vec2(textureSize(WarpT, 0));
    float inside = 0.0;
    float around = 0.0;
    float least = 1.0;
    for (int j = -2; j <= SLOT_REACH_CELL; j += 2) {
        for (int i = -2; i <= SLOT_REACH_CELL; i += 2) {
            vec2 corner = vec2(base + ivec2(i, j)) + 1.0;
            vec4 near = textureGather(Ras0, corner / rasterSize, 2);
            float most = max(max(near.x, near.y), max(near.z, near.w));
            if (i >= 0 && j >= 0 && i < SLOT_REACH_CELL && j < SLOT_REACH_CELL) inside = max(inside, most);
            around = max(around, most);
            least = min(least, min(min(near.x, near.y), min(near.z, near.w)));
            if (UseWarp != 0) {
                vec4 drawn = textureGather(WarpT, corner / warpSize, 3);
                around = max(around, max(max(drawn.x, drawn.y), max(drawn.z, drawn.w)));
            }
        }
    }
    cell = vec4(inside > 0.0 ? 1.0 : 0.0, around > 0.0 ? 1.0 : 0.0, least, 0.0);
}
