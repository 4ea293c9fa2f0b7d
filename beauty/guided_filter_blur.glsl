// One separable Gaussian run of the guided filter over a slot atlas, followed
// (Mode 1) by the guided-filter coefficients or (Mode 2) by their temporal
// averaging along the face's motion. Texels out of every face pixel's reach
// keep the values of an empty slot.
uniform sampler2D Src0;
uniform sampler2D Src1;
uniform sampler2D Hist0;    // "CoefA" of the previous frame
uniform sampler2D Hist1;    // "CoefB" of the previous frame
uniform sampler2D Ras1;
uniform float Eps;
uniform float Res;
uniform float Keep;
uniform float Fps;
uniform int HistOk;
uniform int Mode;

layout(location = 0) out vec4 out0;
layout(location = 1) out vec4 out1;

void main()
{
    ivec2 q = ivec2(gl_FragCoord.xy);
    int bs = int(Bs);
    int b = q.y / bs;
    out0 = Mode == 0 ? vec4(0.0) : vec4(1.0, 1.0, 1.0, 0.0);
    out1 = vec4(0.0);
    if (!Active(b) || !InReach(q * int(Res / Bs))) return;

    SlotTaps taps = SlotTapsOf(b);
    vec4 c0 = vec4(0.0);
    vec4 c1 = vec4(0.0);
    float wsum = 0.0;
    for (int k = -taps.count; k <= taps.count; ++k) {
        ivec2 p;
        float w = SlotTap(taps, q, k, p);
        c0 += w * texelFetch(Src0, p, 0);
        c1 += w * texelFetch(Src1, p, 0);
        wsum += w;
    }
    c0 /= wsum;
    c1 /= wsum;

    if (Mode == 1) {
        float w = max(c0.a, 1e-6);
        vec3 m = c0.rgb / w;
        vec3 v = max(c1.rgb / w - m * m, vec3(0.0));
        float e = Eps * (0.4 + dot(m, kY));
        vec3 a = v / (v + e);
        float coverage = clamp(4.0 * w, 0.0, 1.0);
        a = mix(vec3(1.0), a, coverage);
        out0 = vec4(a, coverage);
        out1 = vec4((m - a * m) * coverage, 0.0);
        return;
    }
    out0 = c0;
    out1 = c1;
    if (Mode != 2 || HistOk == 0 || Keep <= 0.0) return;

    vec2 t = (vec2(q.x, q.y - b * bs) + 0.5) / Bs;
    vec4 motion = texture(Ras1, AtlasUV(b, t, Res));
    if (motion.b < 0.999) return;
    vec2 tp = t + motion.rg;
    if (any(lessThan(tp, vec2(0.0))) || any(greaterThan(tp, vec2(1.0)))) return;
    vec4 h0 = texture(Hist0, AtlasUV(b, tp, Bs));
    vec4 h1 = texture(Hist1, AtlasUV(b, tp, Bs));
    // Something new in front of the face, or a lighting jump, follows at once.
    float dif = length(c1.rgb - h1.rgb) + 0.3 * length(c0.rgb - h0.rgb);
    float still = 1.0 - smoothstep(0.25, 1.6, texelFetch(FaceT, ivec2(FACE_MOTION, b), 0).x * Fps);
    float k = Keep * (1.0 - smoothstep(0.02, 0.08, dif)) * still;
    if (texelFetch(FaceT, ivec2(FACE_CHECKS, b), 0).x > 0.5) k = 1.0;
    out0 = mix(c0, h0, k);
    out1 = mix(c1, h1, k);
}
