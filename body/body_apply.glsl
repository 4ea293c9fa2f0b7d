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

// The cheap first test: false means no body work (and no neighbour samples) here.
bool BodyNear(vec2 p, out vec3 g)
{
    g = vec3(0.0);
    if (BodyOn == 0 || BodyInfo(1).y < 0.5) return false;
    vec2 uv = BodyUV(p);
    if (any(lessThan(uv, vec2(0.0))) || any(greaterThan(uv, vec2(1.0)))) return false;
    float pm = BodyPersonWeight(uv);
    g = vec3(uv, pm);
    return pm > 0.0 && texture(BodyA, uv).a > 0.003;
}

float BodySkinQuick(vec3 o) { return BodySkinLike(o, BodyInfo(2), BodyInfo(3)); }

// The camera noise in the layout of a face's noise texel, while no face has one.
vec4 BodyNoise()
{
    if (BodyOn == 0 || BodyInfo(1).y < 0.5) return vec4(0.0);
    vec4 n = BodyInfo(5);
    return vec4(0.0, n.x, n.y, n.w);
}

bool BodyAt(vec3 g, vec3 o, vec3 lp, vec3 detail, out vec3 smB, out float bw, out float cw)
{
    smB = o;
    bw = 0.0;
    cw = 0.0;
    vec4 m0 = BodyInfo(2);
    float lk = BodySkinLike(lp, m0, BodyInfo(3));
    cw = g.z * lk;
    if (cw <= 0.0) return false;
    vec4 ca = texture(BodyA, g.xy);
    vec4 cbt = texture(BodyB, g.xy);
    vec3 cb = cbt.rgb;
    // Where the filter keeps texture (a near 1: hair, wood, fabric), or where it
    // would move the local mean far (an edge, a highlight, a thing of another
    // shade than the skin around it), the pixel is not smoothed, denoised or
    // sharpened.
    float away = length(ca.rgb * lp + cb - lp);
    float flatness = (1.0 - smoothstep(0.3, 0.7, (ca.r + ca.g + ca.b) / 3.0)) * (1.0 - smoothstep(0.05, 0.12, away));
    // Fine texture of the skin-like things around, beyond what the camera noise
    // makes: strands of hair and weave stay crisp even where a strong setting's
    // filter would flatten them.
    vec4 nz = BodyInfo(5);
    float grain = nz.w > 0.5 ? 0.9 * nz.x * sqrt(max(dot(lp, kY), 0.02)) : 0.0;
    float fine = cbt.a;
    flatness *= 1.0 - smoothstep(0.009 + grain, 0.017 + grain, fine);
    // Whitening and rosy only on smooth skin about as bright as this person's;
    // on the face area and the neck just below it they follow the face, on skin
    // colour alone, so that face and neck meet without a step.
    float tone = mix((1.0 - smoothstep(0.4, 0.85, (ca.r + ca.g + ca.b) / 3.0))
                         * smoothstep(0.45, 0.75, dot(lp, kY) / max(m0.z, 0.05)),
                     1.0, BodyFaceArea(g.xy));
    if (flatness <= 0.0 && tone <= 0.0) {
        cw = 0.0;
        return false;
    }
    bw = clamp(BodyBlur * cw * flatness, 0.0, 1.0);
    smB = bw > 0.0 ? clamp(ca.rgb * o + cb + BodyDetail * detail, 0.0, 1.0) : o;
    cw *= tone;
    return true;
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
