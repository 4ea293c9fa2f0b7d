// The host picture resampled at tile texel q of slot b (tile size res):
// supersampled when the face is larger than its tile. Returns (mean straight
// colour, coverage = the share of samples inside the picture times alpha).
vec4 TileSample(vec2 q, int b, float res)
{
    vec4 tile = Tile(b);
    vec2 t = vec2(q.x + 0.5, q.y - float(b) * res + 0.5) / res;
    float f = tile.z / res;
    int taps = int(clamp(ceil(f / 1.25), 1.0, 4.0));
    vec3 sum = vec3(0.0);
    float cover = 0.0;
    for (int j = 0; j < taps; ++j) {
        for (int i = 0; i < taps; ++i) {
            vec2 sub = (vec2((float(i) + 0.5), (float(j) + 0.5)) / float(taps) - 0.5) / res;
            vec2 p = TileToImg(tile, t + sub);
            vec4 h = HostAt(p);
            sum += Straight(h);
            bool inside = p.x >= 0.0 && p.y >= 0.0 && p.x <= ImgSize.x && p.y <= ImgSize.y;
            cover += inside ? h.a : 0.0;
        }
    }
    float n = float(taps * taps);
    return vec4(sum / n, cover / n);
}
