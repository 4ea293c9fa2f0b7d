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
    float pm = smoothstep(0.08, 0.5, BodyPerson(uv));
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
    bw = clamp(BodyBlur * cw, 0.0, 1.0);
    vec4 ca = texture(BodyA, g.xy);
    smB = clamp(ca.rgb * o + texture(BodyB, g.xy).rgb + BodyDetail * detail, 0.0, 1.0);
    // Where the filter keeps texture (a near 1, as on hair) the colour is left alone.
    cw *= (1.0 - smoothstep(0.4, 0.85, (ca.r + ca.g + ca.b) / 3.0))
        * smoothstep(0.45, 0.75, dot(lp, kY) / max(m0.z, 0.05));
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
