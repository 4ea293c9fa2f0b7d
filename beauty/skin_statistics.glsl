// Skin statistics: per 32 x 32 block of a face tile, the colour moments of the
// skin sample areas, the camera-noise residuals and the colour of the lips,
// for the skin model update.
uniform sampler2D Den;
uniform sampler2D RawT;
uniform sampler2D Ras0;
uniform sampler2D Mask1;
uniform sampler2D SkinT;    // the current model (texels 0 and 3), may hold none
uniform float Res;

const int kCell = SLOT_TILE_RES / SLOT_STATISTICS_RES;   // tile texels per statistics texel

layout(location = 0) out vec4 sum0;   // sum of w * (1, Cb/Y, Cr/Y, Y)
// sum of w * ((Cb/Y)^2, (Cr/Y)^2, Cb/Y * Cr/Y, 0), and in w the lips' wl * Y
layout(location = 1) out vec4 sum1;
layout(location = 2) out vec4 sum2;   // (history difference, |luma residual|, |chroma residual|, count)
layout(location = 3) out vec4 sum3;   // lips: sum of wl * (1, Cb/Y, Cr/Y, a^2), a along LipAxis

// Weight of a lip sample of colour x at picture point p: more than a pixel
// inside the tracked lips on either side, without near-black or blown-out
// pixels; once this face's skin brightness is known, also without what is
// much darker (the inside of the mouth) or much brighter (teeth, gloss).
float LipSample(int b, vec2 p, vec3 x, vec4 skin)
{
    vec2 lip = LipOutline(b, p);
    if (lip.x > -1.0 || lip.y < 1.0) return 0.0;
    float y = dot(x, kY);
    float w = smoothstep(0.03, 0.06, y) * (1.0 - smoothstep(0.9, 0.97, y));
    if (skin.w > 0.5 && skin.z > 0.0) {
        float rl = y / skin.z;
        w *= smoothstep(0.2, 0.35, rl) * (1.0 - smoothstep(1.15, 1.35, rl));
    }
    return w;
}

void main()
{
    ivec2 q = ivec2(gl_FragCoord.xy);
    int b = q.y / SLOT_STATISTICS_RES;
    sum0 = vec4(0.0);
    sum1 = vec4(0.0);
    sum2 = vec4(0.0);
    sum3 = vec4(0.0);
    if (!Active(b)) return;
    vec4 tile = Tile(b);
    vec4 skin = texelFetch(SkinT, ivec2(0, b), 0);
    vec2 origin;
    vec2 axis = LipAxis(skin, texelFetch(SkinT, ivec2(3, b), 0), origin);
    int res = int(Res);

    for (int j = 0; j < 8; ++j) {
        for (int i = 0; i < 8; ++i) {
            ivec2 p = ivec2(kCell * q.x + 4 * i, res * b + kCell * (q.y - SLOT_STATISTICS_RES * b) + 4 * j);
            vec4 r = texelFetch(Ras0, p, 0);
            if (r.b < 0.99) continue;
            vec4 x = texelFetch(Den, p, 0);
            float y = dot(x.rgb, kY);
            vec2 t = (vec2(p.x, p.y - res * b) + 0.5) / Res;
            float wl = x.a * LipSample(b, TileToImg(tile, t), x.rgb, skin);
            if (wl > 0.0) {
                vec2 nl = vec2(dot(x.rgb, kCb), dot(x.rgb, kCr)) / max(y, 0.06);
                float a = dot(nl - origin, axis);
                sum3 += wl * vec4(1.0, nl, a * a);
                sum1.w += wl * y;
            }
            float w = texture(Mask1, r.rg).b;
            if (w < 0.3) continue;
            // Neither near-black nor blown-out pixels tell the skin colour.
            w *= x.a * smoothstep(0.04, 0.08, y) * (1.0 - smoothstep(0.9, 0.97, y));
            vec2 n = vec2(dot(x.rgb, kCb), dot(x.rgb, kCr)) / max(y, 0.06);
            sum0 += w * vec4(1.0, n.x, n.y, y);
            sum1 += w * vec4(n.x * n.x, n.y * n.y, n.x * n.y, 0.0);

            if (w < 0.05) continue;
            float d = texelFetch(RawT, p, 0).a;
            vec2 pi = floor(TileToImg(tile, t)) + 0.5;
            if (d < 0.0 || pi.x < 2.0 || pi.y < 2.0 || pi.x > ImgSize.x - 2.0 || pi.y > ImgSize.y - 2.0) continue;
            vec3 h0 = Straight(HostAt(pi));
            vec3 hn = 0.25 * (Straight(HostAt(pi + vec2(1.0, 0.0))) + Straight(HostAt(pi - vec2(1.0, 0.0)))
                            + Straight(HostAt(pi + vec2(0.0, 1.0))) + Straight(HostAt(pi - vec2(0.0, 1.0))));
            vec3 e = ToYCC(h0 - hn) / sqrt(max(y, 0.05));
            sum2 += vec4(d, abs(e.x), length(e.yz), 1.0);
        }
    }
}
