// The colour operations shared by smoothing, whitening and rosy tone; follows
// the host picture sampling (gpu/host_picture.glsl).

float SkinLike(vec3 colour, vec4 m0, vec4 m1, float loose)
{
    if (m0.w < 0.5) return 1.0;
    float y = dot(colour, kY);
    vec2 n = vec2(dot(colour, kCb), dot(colour, kCr)) / max(y, 0.06);
    float sg = 0.018 + 0.012 * (1.0 - clamp((y - 0.05) / 0.2, 0.0, 1.0));
    float a = m1.x + sg * sg;
    float b = m1.y + sg * sg;
    float cc = m1.z;
    float det = max(a * b - cc * cc, 1e-10);
    vec2 d = n - m0.xy;
    float md = sqrt(max((b * d.x * d.x - 2.0 * cc * d.x * d.y + a * d.y * d.y) / det, 0.0));
    float t0 = 2.0 + loose;
    float rl = y / max(m0.z, 0.02);
    float rs = length(n) / max(length(m0.xy), 0.03);
    return (1.0 - smoothstep(t0, t0 + 4.0, md)) * smoothstep(0.18, 0.48, rl) * smoothstep(0.10, 0.38, rs)
         * (1.0 - smoothstep(1.8, 2.7, rs));
}

vec3 ToYCC(vec3 c) { return vec3(dot(c, kY), dot(c, kCb), dot(c, kCr)); }

float FaceHue(vec3 colour, vec4 m0)
{
    if (m0.w < 0.5) return 1.0;
    float y = dot(colour, kY);
    vec2 n = vec2(dot(colour, kCb), dot(colour, kCr)) / max(y, 0.06);
    float s = length(n);
    float h = dot(n, m0.xy) / max(s * length(m0.xy), 1e-5);
    return mix(1.0, smoothstep(0.0, 0.5, h), smoothstep(0.12, 0.30, s) * smoothstep(0.05, 0.15, y));
}

vec3 FromYCC(vec3 q)
{
    return vec3(q.x + 1.402 * q.z, q.x - 0.344136 * q.y - 0.714136 * q.z, q.x + 1.772 * q.y);
}

// Differences around the camera-noise level fade out; pores, lashes and edges pass.
vec3 Core(vec3 r, vec2 sg)
{
    vec3 q = ToYCC(r);
    q.x *= smoothstep(1.0 * sg.x, 2.6 * sg.x, abs(q.x));
    q.yz *= smoothstep(vec2(1.4 * sg.y), vec2(3.6 * sg.y), abs(q.yz));
    return FromYCC(q);
}

vec3 Whiten(vec3 x, float s)
{
    if (s < 1e-3) return x;
    float y = max(dot(x, kY), 0.0);
    float be = 1.0 + 1.6 * s;
    float yn = log(y * (be - 1.0) + 1.0) / log(be);
    yn = mix(y, yn, smoothstep(0.04, 0.22, y));
    vec3 q = ToYCC(x);
    q.yz *= mix(1.0, yn / max(y, 1e-4), 0.7);
    q.y -= 0.010 * min(1.3 * s, 1.0) * smoothstep(0.04, 0.22, y);
    q.x = yn;
    vec3 r = FromYCC(q);
    float m = max(r.r, max(r.g, r.b));
    if (m > 1.0) r = mix(r, vec3(q.x), clamp((m - 1.0) / max(m - q.x, 1e-4), 0.0, 1.0));
    return r;
}

vec3 Rosy(vec3 x, float r)
{
    if (r < 1e-3) return x;
    vec3 q = ToYCC(x);
    float k = r * 4.0 * q.x * (1.0 - q.x);
    q.z += 0.016 * k;
    q.y -= 0.006 * k;
    q.yz *= 1.0 + 0.06 * r;
    return FromYCC(q);
}
