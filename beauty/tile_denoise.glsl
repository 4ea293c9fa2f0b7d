// Tile denoise: each face's tile resampled from the picture ("RawT") and
// blended with the previous result along the face's own motion ("DenT"), so
// that the skin picture is steady without smearing a moving face. Texels out
// of every face pixel's reach stay empty.
uniform sampler2D Ras1;
uniform sampler2D Hist;     // the previous frame's "DenT"
uniform sampler2D SkinT;
uniform float Res;
uniform float Stab;
uniform int HistOk;
uniform float Fps;

layout(location = 0) out vec4 den;
layout(location = 1) out vec4 raw;

void main()
{
    vec2 q = floor(gl_FragCoord.xy);
    int b = int(q.y / Res);
    den = vec4(0.0);
    raw = vec4(0.0, 0.0, 0.0, -1.0);
    if (!Active(b) || !InReach(ivec2(q))) return;

    vec4 x = TileSample(q, b, Res);
    den = x;
    raw = vec4(x.rgb, -1.0);
    vec4 motion = texelFetch(Ras1, ivec2(q), 0);
    if (HistOk == 0 || motion.b < 0.5) return;
    vec2 t = vec2(q.x + 0.5, q.y - float(b) * Res + 0.5) / Res;
    vec2 tp = t + motion.rg;
    if (any(lessThan(tp, vec2(0.0))) || any(greaterThan(tp, vec2(1.0)))) return;
    vec4 h = texture(Hist, AtlasUV(b, tp, Res));

    float y = max(dot(x.rgb, kY), 0.05);
    float d = length(x.rgb - h.rgb) / sqrt(y);
    raw.a = d;
    if (Stab <= 0.0) return;

    // Thresholds and history share from this camera's own noise: a clean camera
    // keeps history mostly while the face is still, a noisy one also in motion.
    vec4 nz = texelFetch(SkinT, ivec2(2, b), 0);
    float nn = nz.w > 0.5 ? smoothstep(0.003, 0.008, nz.y) : 0.0;
    float dn = nz.w > 0.5 ? nz.x : 0.02;
    float lo = mix(0.015, max(0.015, 2.2 * dn), nn);
    float hi = mix(0.055, max(0.055, 5.5 * dn), nn);
    float kmax = mix(0.92 * Stab, 0.6 + 0.35 * Stab, nn);
    float v = texelFetch(FaceT, ivec2(FACE_MOTION, b), 0).x * Fps;
    float stillF = 1.0 - smoothstep(0.25, 1.6, v);
    float moveF = 1.0 - 0.55 * smoothstep(1.5, 6.0, v);
    float k = kmax * (1.0 - smoothstep(lo, hi, d)) * mix(stillF, moveF, nn);
    if (texelFetch(FaceT, ivec2(FACE_CHECKS, b), 0).x > 0.5) k = 1.0;
    den = vec4(mix(x.rgb, h.rgb, k), x.a);
}
