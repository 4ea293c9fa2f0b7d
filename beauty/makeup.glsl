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

// How much colour c may be painted as this face's lips rather than teeth, a
// hand or the inside of the mouth, 0..1. sm0 is the skin model (mean Cb / Y,
// Cr / Y, Y), sm3 the lips learnt under the same light (mean Cb / Y, Cr / Y,
// Y, spread of their normalised chroma towards the skin); open is 0 for a
// closed mouth, 1 for an open one. Colours are placed on the line from the skin's normalised
// chroma (t = 0) to the lips' (t = 1): a coloured light moves skin and lips
// alike, so lips lit blue, red or green still lie towards the lip end. How far
// towards the skin lips may reach is this face's own: lips of one even colour
// clearly redder than the skin leave a skin-coloured hand out, while pale lips
// that reach the skin's colour are painted whole. Left out are also colours
// of another hue (off the line), the teeth of an open mouth (brighter than the
// lips and no redder than the skin) and the dark inside of the mouth.
float LipLike(vec3 c, vec4 sm0, vec4 sm3, float open)
{
    float y = dot(c, kY);
    vec2 d = vec2(dot(c, kCb), dot(c, kCr)) / max(y, 0.06) - sm0.xy;
    vec2 axis = sm3.xy - sm0.xy;
    float len = length(axis);
    // Lips hardly apart from the skin still need a scale for "how far".
    axis = len > 1e-4 ? axis / len : vec2(0.0, 1.0);
    float span = max(len, 0.03);
    float t = dot(d, axis) / span;
    float off = length(d - dot(d, axis) * axis);
    float low = clamp(1.0 - 1.2 * sm3.w / span, -0.5, 0.5);
    float tol = max(max(0.8 * span, 1.5 * sm3.w), 0.06) + 0.3 * span * max(t - 1.0, 0.0);
    float hue = 1.0 - smoothstep(tol, 2.0 * tol, off);
    float toLips = y / max(sm3.z, 0.02);
    float teeth = open * smoothstep(1.1, 1.35, toLips) * (1.0 - smoothstep(-0.1, 0.35, t));
    // Lips that stay clearly apart from the skin: what is near the skin's
    // colour and as bright as the skin is a hand.
    float hand = smoothstep(-0.2, 0.3, low) * smoothstep(0.85, 0.95, y / max(sm0.z, 0.02))
                 * (1.0 - smoothstep(low - 0.1, low + 0.25, t));
    return hue * smoothstep(low - 0.3, low, t) * (1.0 - max(teeth, hand)) * smoothstep(0.12, 0.3, toLips);
}

// Before this face's colours are known: red chroma over brightness (lips about
// 0.24, skin 0.17, teeth 0.04), nothing on grey, white or black.
float LipLikeUntaught(vec3 q, float sat)
{
    float rc = q.z / max(q.x, 0.05);
    return smoothstep(0.07, 0.13, rc) * smoothstep(0.025, 0.075, sat);
}

// Lipstick, on lip pixels only. lip holds the picture point's signed distances
// to the tracked outer and inner lip contours (LipOutline), open the mouth
// opening in eye distances, seen the pixel's own colour (camera noise
// removed), sm0 the skin model and sm3 the learnt lip colour. The paint ends
// within a pixel of the outer contour; teeth, tongue, the dark inside of the
// mouth and a hand in front of it stay uncoloured.
vec3 Lipstick(vec3 res, MakeupMasks m, vec2 lip, float open, vec3 seen, vec4 sm0, vec4 sm3)
{
    float cover = 1.0 - smoothstep(-1.0, 1.0, lip.x);
    // A closed mouth's opening is only a line; there the lips are coloured right across.
    float mouth = 1.0 - smoothstep(-1.0, 1.0, lip.y);
    float mouthL = mouth * smoothstep(0.035, 0.09, open);
    float wLip = MkLip * cover * (1.0 - mouthL) * mix(1.0, 0.2 + 0.8 * smoothstep(0.0, 0.8, m.mk.a), MkLipGrad);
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
    bool taught = SkinModelKnown(sm0) && sm3.z > 0.0;
    float lipPix = taught ? LipLike(seen, sm0, sm3, smoothstep(0.02, 0.05, open)) : LipLikeUntaught(q, sat);
    // Inside the opening the dark inside of the mouth is left out too.
    lipPix *= mix(1.0, smoothstep(0.3, 0.55, q.x / ref), mouth);
    return mix(res, clamp(tg, 0.0, 1.0), wLip * lipPix);
}
