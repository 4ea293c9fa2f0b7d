// The output pass: the host picture over the whole destination viewport,
// texel for texel when the viewport has the picture's size, with whole-body
// skin smoothing where the person mask and skin colour agree.
uniform sampler2D SkinT;
uniform int NoiseRows;
uniform int ShowMesh;

out vec4 o;

void main()
{
    vec2 pg = gl_FragCoord.xy - Vp.xy;
    vec4 c = OutputPixel(pg);
    o = c;
    if (BodyOn == 0 || c.a <= 0.0 || TwinOther()) return;

    vec2 q = pg / Vp.zw * ImgSize;
    vec2 p = vec2(q.x, ImgSize.y - q.y);
    vec3 g;
    if (!BodyNear(p, g)) return;
    vec3 px = Straight(c);

    vec3 lp = 0.25 * px;
    lp += 0.125 * (Straight(HostAt(p + vec2(1.0, 0.0))) + Straight(HostAt(p - vec2(1.0, 0.0)))
                 + Straight(HostAt(p + vec2(0.0, 1.0))) + Straight(HostAt(p - vec2(0.0, 1.0))));
    lp += 0.0625 * (Straight(HostAt(p + vec2(1.0, 1.0))) + Straight(HostAt(p + vec2(-1.0, 1.0)))
                  + Straight(HostAt(p + vec2(1.0, -1.0))) + Straight(HostAt(p + vec2(-1.0, -1.0))));
    // The skin test runs on the local mean so camera grain cannot throw single skin pixels out.
    float lk = BodySkinQuick(lp);
    if (lk <= 0.0) return;
    // Nothing the body path would change here (textured, or no smoothing asked): no denoising either.
    // The weights and coefficients found here serve the smoothing below as well.
    float bw;
    float cw;
    vec4 ca;
    vec3 cb;
    if (!BodyWeightsLike(g, lp, lk, bw, cw, ca, cb) || !BodyWeightsChange(bw, cw)) return;

    vec4 nz = vec4(0.02, 0.012, 0.012, 0.0);
    bool found = false;
    for (int b = 0; b < NoiseRows; ++b) {
        vec4 t = texelFetch(SkinT, ivec2(2, b), 0);
        if (t.w > 0.5) { nz = t; found = true; break; }
    }
    if (!found) {
        vec4 bn = BodyNoise();
        if (bn.w > 0.5) nz = bn;
    }
    vec2 sgN = nz.yz * sqrt(max(dot(lp, kY), 0.02));
    vec3 od = lp + Core(px - lp, sgN);

    float nnB = nz.w > 0.5 ? smoothstep(0.003, 0.008, nz.y) : 0.0;
    if (nnB > 0.0) od = mix(od, EdgeKeepingAverage5x5(px, p, lp, sgN), nnB);

    vec3 smB = BodySmoothed(px, od - lp, bw, ca, cb);
    vec3 res = BodyApplyDn(px, od, smB, bw, cw);
    if (ShowMesh == 1) res = mix(res, vec3(1.0, 0.3, 0.6), 0.35 * bw);
    o = vec4(res * c.a, c.a);
}
