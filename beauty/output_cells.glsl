// Marks the cells of the output pass's grid:
//   r: the body path may touch a pixel of the cell and the composite does not
//      replace them all: the cell's corners taken to the body view as the
//      output pass takes its pixels there (the mapping is affine, so the
//      corners' bounds hold the whole cell), and BodyMayTouch over those bounds;
//   g: the composite drawn next replaces every pixel of the cell.
// The output pass runs its full program only on r cells, copies the picture
// on the others and may leave g cells alone.
uniform sampler2D ReachCells;  // per cell of each face tile, b: the least near a raster lookup there sees
uniform int CoverFaces;        // face slots the composite draws; 0 when none follows

out vec4 o;

// The composite keeps every pixel whose raster near reaches this (it discards
// below 0.002); the margin covers the rounding of filtered lookups.
const float kCoverNear = 0.004;

vec2 CornerUV(vec2 pg) { return BodyUV(ImgPoint(pg)); }

// Whether one face's composite replaces every pixel whose centre lies in the
// destination rectangle [c0, c1]: the rectangle lies inside the face's tile,
// on tile cells where every raster lookup sees the face.
bool CompositeCovers(vec2 c0, vec2 c1)
{
    if (CoverFaces == 0 || TwinOther()) return false;
    for (int b = 0; b < CoverFaces; ++b) {
        if (!Active(b)) continue;
        vec2 tMin, tMax;
        TileRange(Tile(b), c0, c1, tMin, tMax);
        if (any(lessThan(tMin, vec2(0.001))) || any(greaterThan(tMax, vec2(0.999)))) continue;
        ivec2 lo = ivec2(floor((tMin - 1e-4) * float(SLOT_REACH_RES)));
        ivec2 hi = min(ivec2(floor((tMax + 1e-4) * float(SLOT_REACH_RES))), ivec2(SLOT_REACH_RES - 1));
        float least = 1.0;
        for (int y = lo.y; y <= hi.y; ++y)
            for (int x = lo.x; x <= hi.x; ++x)
                least = min(least, texelFetch(ReachCells, ivec2(x, b * SLOT_REACH_RES + y), 0).b);
        if (least >= kCoverNear) return true;
    }
    return false;
}

void main()
{
    vec2 c0 = floor(gl_FragCoord.xy) * float(OUTPUT_CELL);
    vec2 c1 = min(c0 + float(OUTPUT_CELL), Vp.zw);
    bool covered = CompositeCovers(c0, c1);
    vec2 a = CornerUV(c0), b = CornerUV(vec2(c1.x, c0.y)), c = CornerUV(vec2(c0.x, c1.y)), d = CornerUV(c1);
    vec2 uvMin = min(min(a, b), min(c, d));
    vec2 uvMax = max(max(a, b), max(c, d));
    bool body = !covered && BodyMayTouch(uvMin, uvMax);
    o = vec4(body ? 1.0 : 0.0, covered ? 1.0 : 0.0, 0.0, 0.0);
}
