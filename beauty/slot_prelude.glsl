// Per-face tables and tile geometry shared by every beauty pass.

uniform sampler2D FaceT;   // one row per face slot
uniform int B;             // slot rows of the atlases (slots 0 .. B - 1)

const vec3 kY = vec3(0.299, 0.587, 0.114);
const vec3 kCb = vec3(-0.168736, -0.331264, 0.5);
const vec3 kCr = vec3(0.5, -0.418688, -0.081312);

mat2 Rot(float a)
{
    float c = cos(a);
    float s = sin(a);
    return mat2(c, s, -s, c);   // columns: (c, s) and (-s, c)
}

bool Active(int b) { return texelFetch(FaceT, ivec2(FACE_STATE, b), 0).x > 0.5; }

float Geo(int b) { return texelFetch(FaceT, ivec2(FACE_TRUST, b), 0).x; }

vec4 Tile(int b) { return texelFetch(FaceT, ivec2(FACE_TILE, b), 0); }

vec2 TileToImg(vec4 tl, vec2 t) { return tl.xy + Rot(tl.w) * ((t - 0.5) * tl.z); }

vec2 ImgToTile(vec4 tl, vec2 p) { return Rot(-tl.w) * (p - tl.xy) / tl.z + 0.5; }

// The clamp keeps filtered lookups out of the neighbouring slots' bands.
vec2 AtlasUV(int b, vec2 t, float res)
{
    return vec2(t.x, (float(b) + clamp(t.y, 0.5 / res, 1.0 - 0.5 / res)) / float(B));
}
