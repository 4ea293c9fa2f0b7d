// Makeup inside the beauty composite: foundation on the skin, the masked
// products (blush, eyeshadow, lower lash line, brows, eyeliner), and lipstick
// last. Strengths and colours are mixed on the CPU once per frame; the masks
// live in the canonical face texture space, so they follow the face, its
// expressions and its shape changes. With MkOn 0 nothing here changes a pixel.
uniform sampler2D MakeupT;
uniform int MkOn;
uniform float MkFound;
uniform float MkLip;
uniform float MkLipGrad;
uniform float MkBlush;
uniform float MkShadow;
uniform float MkLower;
uniform float MkBrow;
uniform float MkLiner;
uniform vec2 MkFoundN;
uniform vec3 MkLipC;
uniform vec3 MkBlushT;
uniform vec3 MkShadowT;
uniform vec3 MkBrowT;

const vec3 kLinerColour = vec3(0.20, 0.17, 0.16);

// This face's skin model (SkinT texel 0: mean Cb / Y, Cr / Y, Y, exists). Before
// any model exists the composite binds no texture there, which reads as
// (0, 0, 0, 1): a real model always has a brightness.
bool SkinModelKnown(vec4 sm0)
{
    return sm0.w > 0.5 && sm0.z > 0.0;
}

// Foundation on the skin the smoothing works on (skinW, so it fades out over
// the ring as the smoothing does): covers spots and redness with the smoothed
// skin while keeping a little of its texture, evens the tone towards this
// person's own mean skin colour half way to the shade (sm0: the skin model),
// and lifts it slightly.
vec3 Foundation(vec3 res, vec3 base, vec3 detail, float texKeep, float skinW, vec4 sm0)
{
    if (MkOn != 1 || MkFound <= 0.0 || skinW <= 0.0) return res;
    float fw = MkFound * skinW;
    vec3 x = mix(res, clamp(base + 0.4 * texKeep * detail, 0.0, 1.0), 0.75 * fw);
    vec3 q = ToYCC(x);
    float yv = max(q.x, 0.02);
    vec2 fn = q.yz / yv;
    vec2 tn = SkinModelKnown(sm0) ? mix(sm0.xy, MkFoundN, 0.5) : MkFoundN;
    fn = mix(fn, tn, 0.65 * fw);
    q.x = yv + 0.07 * fw * (1.0 - yv) * smoothstep(0.05, 0.25, yv);
    q.yz = fn * q.x;
    return FromYCC(q);
}

// The makeup masks at one canonical texture coordinate: mk the makeup texture
// (lips, eyeliner, brows, lip gradient), m2 the mask array's makeup layer
// (blush, eyeshadow, lower lash line).
struct MakeupMasks {
    vec4 mk;
    vec4 m2;
};

// Nothing off the mesh proper (inMesh), and nothing but lips on colours that
// are not this face's (fh), such as the background beyond a turned profile.
MakeupMasks MakeupMasksAt(sampler2DArray maskA, vec2 uv, float inMesh, float fh)
{
    MakeupMasks m;
    m.mk = vec4(0.0);
    m.m2 = vec4(0.0);
    if (MkOn == 1 && inMesh > 0.0) {
        m.mk = texture(MakeupT, uv) * inMesh;
        m.mk.gb *= fh;
        m.m2 = texture(maskA, vec3(uv, 2.0)) * inMesh * fh;
    }
    return m;
}

// How much eye makeup this pixel gets before the test that the eye is really
// there: the eye test runs only where this is above zero.
float EyeMakeupWeight(MakeupMasks m)
{
    return MkShadow * m.m2.g + MkLower * m.m2.b + MkLiner * m.mk.g;
}

vec3 Tinted(vec3 res, vec3 tint, float w)
{
    return w > 0.0 ? mix(res, res * tint, w) : res;
}

// Blush, eyeshadow, lower lash line, brows and eyeliner, in this order. eyeP
// is 1 where the face's own eye is seen, 0 on a hand in front of it; brows
// get no such test.
vec3 MaskedMakeup(vec3 res, MakeupMasks m, float eyeP)
{
    res = Tinted(res, MkBlushT, MkBlush * m.m2.r);
    res = Tinted(res, MkShadowT, MkShadow * m.m2.g * eyeP);
    res = Tinted(res, MkShadowT * 0.8, MkLower * m.m2.b * eyeP);
    res = Tinted(res, MkBrowT, MkBrow * m.mk.b);
    res = Tinted(res, kLinerColour, MkLiner * m.mk.g * eyeP);
    return res;
}

// Lipstick, on lip pixels only. region is the raster's region channel (its
// soft step from 1 to 2 marks the inner-mouth fan), open the mouth opening in
// eye distances, sm0 the skin model. Teeth, tongue, the dark inside of the
// mouth and grey, white or black things in front of the mouth stay uncoloured.
vec3 Lipstick(vec3 res, MakeupMasks m, float region, float open, vec4 sm0)
{
    // A closed mouth's fan is only a sliver along the lip line; there the lips
    // are coloured right across.
    float fan = smoothstep(1.3, 1.9, region);
    float mouthL = fan * smoothstep(0.035, 0.09, open);
    float wLip = MkLip * m.mk.r * (1.0 - mouthL) * mix(1.0, 0.2 + 0.8 * smoothstep(0.0, 0.8, m.mk.a), MkLipGrad);
    if (wLip <= 0.0) return res;
    vec3 q = ToYCC(res);
    float sat = length(q.yz) / max(q.x, 0.05);
    float ref = max(0.78 * (SkinModelKnown(sm0) ? sm0.z : 0.45), 0.06);
    // The colour carries the lips' own light and shade; gloss goes towards
    // white instead of clipping.
    vec3 tg = MkLipC * clamp(q.x / ref, 0.2, 1.8);
    float mx = max(tg.r, max(tg.g, tg.b));
    if (mx > 1.0) {
        float yt = dot(tg, kY);
        tg = mix(tg, vec3(yt), clamp((mx - 1.0) / max(mx - yt, 0.001), 0.0, 1.0));
    }
    // Red chroma over brightness: lips about 0.24, skin 0.17, teeth 0.04.
    float rc = q.z / max(q.x, 0.05);
    float lipPix = smoothstep(0.07, 0.13, rc) * mix(1.0, smoothstep(0.3, 0.55, q.x / ref), fan);
    // Redder than this person's skin: under warm light skin passes the first test too.
    if (SkinModelKnown(sm0)) lipPix *= smoothstep(sm0.y + 0.008, sm0.y + 0.04, rc);
    return mix(res, clamp(tg, 0.0, 1.0), wLip * smoothstep(0.025, 0.075, sat) * lipPix);
}
