// Reading the person mask "BodyM": rows 0..143 per view row from the top
// (latest mask, the mask before it, face area, 1); row 144 the info row.
uniform sampler2D BodyM;

// The info row's texels 0..5. A program whose vertex stage passes them on
// (body_info_vertex.glsl) defines BODY_INFO_FLAT: its fragments take them as
// flat inputs, read once a primitive, instead of fetching them six times each.
#ifdef BODY_INFO_FLAT
flat in vec4 vBodyInfo[6];
vec4 BodyInfo(int i) { return vBodyInfo[i]; }
#else
vec4 BodyInfo(int i) { return texelFetch(BodyM, ivec2(i, 144), 0); }
#endif

bool BodyValid() { return BodyInfo(1).y > 0.5; }

// The filtered mask rows at view point uv. The clamps keep the sample off
// the info row.
vec4 BodyMaskAt(vec2 uv)
{
    vec2 t = vec2(clamp(uv.x, 0.5 / 256.0, 255.5 / 256.0), clamp(uv.y * 144.0, 0.5, 143.5) / 145.0);
    return texture(BodyM, t);
}

// The segmentation's person probability in mask texel m: blends from the
// mask before to the latest over PHASES frames.
float BodySegmentOf(vec3 m)
{
    float T = clamp((BodyInfo(4).y + 1.0) / float(PHASES), 0.0, 1.0);
    return mix(m.y, m.x, T);
}

// Person probability at view point uv: the segmentation's, never below the face area.
float BodyPerson(vec2 uv)
{
    vec3 m = BodyMaskAt(uv).rgb;
    return max(BodySegmentOf(m), m.z);
}

// The eased area of the tracked faces at view point uv (the face and a little of the neck).
float BodyFaceArea(vec2 uv) { return BodyMaskAt(uv).z; }

// How surely view point uv belongs to a person, 0..1. The network is sure
// inside a person (0.9 and up) but gives skin-coloured things in a picture
// without one (a table, a cup, a flag) 0.2 to 0.6: those stay out.
const float kPersonSure = 0.45;
float BodyPersonWeight(vec2 uv) { return smoothstep(kPersonSure, 0.8, BodyPerson(uv)); }

// The skin model with a looser distance and the hue pointing the model's way:
// the generic model's ellipse alone also reaches grey and bluish dark clothes.
// Along the hue, the saturation may exceed the model's by no more than its
// own spread allows: orange and tan cloth has skin's hue, and in its lit parts
// skin's brightness too, but twice the saturation of the skin of a face. (The
// loose distance alone lets through what lies along the model's long axis,
// which is the saturation axis.)
float BodySkinLike(vec3 c, vec4 m0, vec4 m1)
{
    float y = dot(c, kY);
    vec2 n = vec2(dot(c, kCb), dot(c, kCr)) / max(y, 0.06);
    float mu = length(m0.xy);
    float h = dot(n, m0.xy) / max(length(n) * mu, 1e-5);
    vec2 u = m0.xy / max(mu, 1e-5);
    float spread = sqrt(max(u.x * u.x * m1.x + u.y * u.y * m1.y + 2.0 * u.x * u.y * m1.z, 0.0) + 0.018 * 0.018);
    float s = length(n);
    float sat = 1.0 - smoothstep(mu + 2.0 * spread, mu + 3.5 * spread, s);
    // Once the model is this person's (texel 3's w: the face's sample count),
    // greys and off-whites of less than half its saturation (a beige wall, a
    // white strap) are not the same skin either.
    if (m1.w > 0.5) sat *= smoothstep(0.3, 0.5, s / max(mu, 0.03));
    return SkinLike(c, m0, m1, 2.0) * smoothstep(0.80, 0.93, h) * sat;
}

vec2 BodyUV(vec2 p)
{
    vec4 r = BodyInfo(0);
    return Rot(-BodyInfo(1).x) * (p - r.xy) / r.zw + 0.5;
}

vec2 BodyImg(vec2 uv)
{
    vec4 r = BodyInfo(0);
    return r.xy + Rot(BodyInfo(1).x) * ((uv - 0.5) * r.zw);
}
