// Body skin on picture pixels, for the output and composite passes: the
// guided filter a * colour + b with some of the pixel's detail kept, and
// whitening and rosy tone on smooth skin about as bright as this person's.
uniform sampler2D BodyA;   // (a.rgb, coverage)
uniform sampler2D BodyB;   // (b.rgb, 0)
uniform int BodyOn;
uniform float BodyBlur;
uniform float BodyDetail;
uniform float BodyColor;
uniform float BodyRed;

// Coverage of the body coefficients below which a pixel gets no body work.
const float kBodyCoverage = 0.003;

// The cheap first test: false means no body work (and no neighbour samples) here.
bool BodyNear(vec2 p, out vec3 g)
{
    g = vec3(0.0);
    if (BodyOn == 0 || BodyInfo(1).y < 0.5) return false;
    vec2 uv = BodyUV(p);
    if (any(lessThan(uv, vec2(0.0))) || any(greaterThan(uv, vec2(1.0)))) return false;
    float pm = BodyPersonWeight(uv);
    g = vec3(uv, pm);
    return pm > 0.0 && texture(BodyA, uv).a > kBodyCoverage;
}

// The largest value of each channel of a texture over the texels a filtered
// lookup anywhere in [uvMin, uvMax] can read (a filtered lookup never exceeds
// the largest of its texels); rows 0..rows-1 only. 2.0 in every channel
// when the area is too large to scan. (The output pass's cells pass their
// corners, and its pixel centres lie half a pixel inside them, far more than
// the rounding of the view mapping.)
vec4 BodyTexelMax(sampler2D t, int rows, vec2 uvMin, vec2 uvMax)
{
    ivec2 size = ivec2(textureSize(t, 0).x, rows);
    ivec2 lo = clamp(ivec2(floor(uvMin * vec2(size) - 0.5)), ivec2(0), size - 1);
    ivec2 hi = clamp(ivec2(floor(uvMax * vec2(size) - 0.5)) + 1, ivec2(0), size - 1);
    if ((hi.x - lo.x + 1) * (hi.y - lo.y + 1) > 4096) return vec4(2.0);
    vec4 m = vec4(0.0);
    for (int y = lo.y; y <= hi.y; ++y)
        for (int x = lo.x; x <= hi.x; ++x) m = max(m, texelFetch(t, ivec2(x, y), 0));
    return m;
}

// False only where BodyNear is false at every point whose view position lies
// in [uvMin, uvMax]: no mask texel there reaches the person threshold, or no
// coefficient texel the coverage. For the output pass's cell marks, which
// must never leave a body pixel out.
bool BodyMayTouch(vec2 uvMin, vec2 uvMax)
{
    if (BodyOn == 0 || BodyInfo(1).y < 0.5) return false;
    if (any(lessThan(uvMax, vec2(0.0))) || any(greaterThan(uvMin, vec2(1.0)))) return false;
    // The person value is the largest of the latest mask, the one before and the face area.
    vec3 mask = BodyTexelMax(BodyM, 144, uvMin, uvMax).rgb;
    if (max(mask.x, max(mask.y, mask.z)) <= kPersonSure) return false;
    return BodyTexelMax(BodyA, textureSize(BodyA, 0).y, uvMin, uvMax).a > kBodyCoverage;
}

float BodySkinQuick(vec3 o) { return BodySkinLike(o, BodyInfo(2), BodyInfo(3)); }

// The camera noise in the layout of a face's noise texel, while no face has one.
vec4 BodyNoise()
{
    if (BodyOn == 0 || BodyInfo(1).y < 0.5) return vec4(0.0);
    vec4 n = BodyInfo(5);
    return vec4(0.0, n.x, n.y, n.w);
}

// The body weights of a pixel with local mean colour lp, whose skin likeness
// (BodySkinQuick) is lk: bw the smoothing share, cw the whitening and rosy
// strength; false when the body path leaves it alone. ca and cb: the filter's
// coefficients here.
bool BodyWeightsLike(vec3 g, vec3 lp, float lk, out float bw, out float cw, out vec4 ca, out vec3 cb)
{
    bw = 0.0;
    cw = 0.0;
    ca = vec4(1.0, 1.0, 1.0, 0.0);
    cb = vec3(0.0);
    vec4 m0 = BodyInfo(2);
    cw = g.z * lk;
    if (cw <= 0.0) return false;
    ca = texture(BodyA, g.xy);
    vec4 cbt = texture(BodyB, g.xy);
    cb = cbt.rgb;
    float am = (ca.r + ca.g + ca.b) / 3.0;
    // Where the filter keeps texture (a near 1: hair, wood, fabric), or where it
    // would move the local mean far (an edge, a highlight, a thing of another
    // shade than the skin around it), the pixel is not smoothed, denoised or
    // sharpened.
    float away = length(ca.rgb * lp + cb - lp);
    float flatness = (1.0 - smoothstep(0.3, 0.7, am)) * (1.0 - smoothstep(0.05, 0.12, away));
    // Fine texture of the skin-like things around (in b's spare channel), beyond
    // what the camera noise makes: strands of hair and weave stay crisp even
    // where a strong setting's filter would flatten them.
    vec4 nz = BodyInfo(5);
    float grain = nz.w > 0.5 ? 0.9 * nz.x * sqrt(max(dot(lp, kY), 0.02)) : 0.0;
    float fine = 1.0 - smoothstep(0.009 + grain, 0.017 + grain, cbt.a);
    flatness *= fine;
    // Whitening and rosy only on smooth skin about as bright as this person's
    // (fully from 0.6 of the face's mean luma, none below 0.3: a neck in the
    // chin's shadow is the same skin) and without the fine texture of hair; on
    // the face area and the neck just below it they follow the face, on skin
    // colour alone, so that face and neck meet without a step.
    float tone = mix((1.0 - smoothstep(0.4, 0.85, am)) * fine * smoothstep(0.30, 0.60, dot(lp, kY) / max(m0.z, 0.05)),
                     1.0, BodyFaceArea(g.xy));
    // Until a face has seeded the model (texel 3's w: the face's sample count),
    // the person's skin brightness is unknown and the generic model takes in
    // cream, crema and light wood as well as skin: smoothing only.
    if (BodyInfo(3).w < 0.5) tone = 0.0;
    if (flatness <= 0.0 && tone <= 0.0) {
        cw = 0.0;
        return false;
    }
    bw = clamp(BodyBlur * cw * flatness, 0.0, 1.0);
    cw *= tone;
    return true;
}

// The same for a caller that has not asked the skin likeness yet.
bool BodyWeights(vec3 g, vec3 lp, out float bw, out float cw, out vec4 ca, out vec3 cb)
{
    return BodyWeightsLike(g, lp, BodySkinQuick(lp), bw, cw, ca, cb);
}

// False when the body path, with the weights BodyWeights gave, would leave the
// pixel exactly as it is (no smoothing share, whitening and rosy below their
// thresholds): the caller can skip its denoising.
bool BodyWeightsChange(float bw, float cw)
{
    return bw > 0.0 || BodyColor * cw >= 1e-3 || BodyRed * cw >= 1e-3;
}

// The guided filter's result at a pixel of colour o with the given detail, from
// BodyWeights' share and coefficients.
vec3 BodySmoothed(vec3 o, vec3 detail, float bw, vec4 ca, vec3 cb)
{
    return bw > 0.0 ? clamp(ca.rgb * o + cb + BodyDetail * detail, 0.0, 1.0) : o;
}

bool BodyAt(vec3 g, vec3 o, vec3 lp, vec3 detail, out vec3 smB, out float bw, out float cw)
{
    vec4 ca;
    vec3 cb;
    bool on = BodyWeights(g, lp, bw, cw, ca, cb);
    smB = on ? BodySmoothed(o, detail, bw, ca, cb) : o;
    return on;
}

vec3 BodyApply(vec3 o, vec3 smB, float bw, float cw)
{
    return clamp(Rosy(Whiten(clamp(mix(o, smB, bw), 0.0, 1.0), BodyColor * cw), BodyRed * cw), 0.0, 1.0);
}

// The part of the skin that is not smoothed shows the denoised pixel instead of the raw one.
vec3 BodyApplyDn(vec3 o, vec3 od, vec3 smB, float bw, float cw)
{
    float dw = BodyBlur > 0.0 ? clamp(2.0 * bw / max(BodyBlur, 0.05), 0.0, 1.0) : 0.0;
    return BodyApply(mix(o, od, dw), smB, bw, cw);
}
