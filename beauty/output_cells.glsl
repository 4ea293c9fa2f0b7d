// Marks the cells of the output pass's grid where the body path may touch a
// pixel: the cell's corners taken to the body view as the output pass takes
// its pixels there (the mapping is affine, so the corners' bounds hold the
// whole cell), and BodyMayTouch over those bounds. The output pass runs its
// full program only on marked cells and copies the picture on the others.
uniform vec4 Vp;

out vec4 o;

vec2 CornerUV(vec2 pg)
{
    vec2 q = pg / Vp.zw * ImgSize;
    return BodyUV(vec2(q.x, ImgSize.y - q.y));
}

void main()
{
    vec2 c0 = floor(gl_FragCoord.xy) * float(OUTPUT_CELL);
    vec2 c1 = min(c0 + float(OUTPUT_CELL), Vp.zw);
    vec2 a = CornerUV(c0), b = CornerUV(vec2(c1.x, c0.y)), c = CornerUV(vec2(c0.x, c1.y)), d = CornerUV(c1);
    vec2 uvMin = min(min(a, b), min(c, d));
    vec2 uvMax = max(max(a, b), max(c, d));
    o = BodyMayTouch(uvMin, uvMax) ? vec4(1.0) : vec4(0.0);
}
