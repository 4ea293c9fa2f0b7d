// The cells of a face tile whose texels can still reach a face pixel: every
// cell within the farthest reach, per axis, of any drawn cell. Whatever a
// face pixel reads, directly or through the guided filter, lies inside.
//
// The chain from the tile to a face pixel, in tile texels along one axis:
// the guided-filter statistics gather a block of Down texels; two blur runs
// per axis each reach their farthest tap; the composite reads the
// coefficients with filtering (one more filter texel) and the denoised tile
// at one tile texel or one picture pixel around its point (ceil(Res / tile
// side) texels) with filtering. A cell of slack covers histories read along
// the face's motion and the rounding between the two rasters.
uniform sampler2D Cells;
uniform float Res;
uniform int WholeTiles;

layout(location = 0) out vec4 reach;

void main()
{
    ivec2 q = ivec2(gl_FragCoord.xy);
    int b = q.y / SLOT_REACH_RES;
    reach = vec4(0.0);
    if (!Active(b)) return;
    if (WholeTiles != 0) {
        reach = vec4(1.0);
        return;
    }

    SlotTaps taps = SlotTapsOf(b);
    float farthestTap = floor(float(taps.count) * taps.spacing + 0.5);
    float down = Res / Bs;
    float filterTexels = 2.0 * farthestTap + 1.0;
    float tileTexels = down * (filterTexels + 1.0) + ceil(Res / max(Tile(b).z, 1.0)) + 2.0;
    int r = int(ceil(tileTexels / float(SLOT_REACH_CELL))) + 1;

    ivec2 band = ivec2(0, b * SLOT_REACH_RES);
    ivec2 lo = max(q - ivec2(r), band);
    ivec2 hi = min(q + ivec2(r), band + ivec2(SLOT_REACH_RES - 1));
    for (int y = lo.y; y <= hi.y; ++y)
        for (int x = lo.x; x <= hi.x; ++x)
            if (texelFetch(Cells, ivec2(x, y), 0).r > 0.5) {
                reach = vec4(1.0);
                return;
            }
}
