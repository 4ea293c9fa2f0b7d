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
    ivec2 bandLo = ivec2(0, b * SLOT_TILE_RES);
    ivec2 bandHi = bandLo + ivec2(SLOT_TILE_RES - 1);
    float inside = 0.0;
    float around = 0.0;
    float least = 1.0;
    for (int j = -1; j <= SLOT_REACH_CELL; ++j) {
        for (int i = -1; i <= SLOT_REACH_CELL; ++i) {
            ivec2 p = clamp(base + ivec2(i, j), bandLo, bandHi);
            float near = texelFetch(Ras0, p, 0).b;
            if (i >= 0 && j >= 0 && i < SLOT_REACH_CELL && j < SLOT_REACH_CELL) inside = max(inside, near);
            around = max(around, near);
            least = min(least, near);
            if (UseWarp != 0) around = max(around, texelFetch(WarpT, p, 0).a);
        }
    }
    cell = vec4(inside > 0.0 ? 1.0 : 0.0, around > 0.0 ? 1.0 : 0.0, least, 0.0);
}
