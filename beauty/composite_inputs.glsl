// Beauty composite, fragment stage: its inputs and the picture helpers its
// effect pieces share. The pieces that follow compute one effect each; the
// composite's main (composite.glsl) puts them together.
uniform sampler2D Ras0;
uniform sampler2D DenT;
uniform sampler2D RawT;
uniform sampler2D CoefA;
uniform sampler2D CoefB;
uniform sampler2D RefT;
uniform sampler2DArray MaskA;
uniform float Blur;
uniform float TexKeep;
uniform float Sharpen;
uniform float ColorL;
uniform float RedL;
uniform float Threed;
uniform float EyeBright;
uniform float Tooth;
uniform float Pouch;
uniform float Naso;
uniform float FpsC;
uniform int ShowMesh;

flat in int vB;
flat in float vOpen;
// The face slot's own table texels, read once a primitive by the vertex stage:
// its tile, (motion, fade, trust, eye distance) and skin model texels 0..3.
flat in vec4 vTile;
flat in vec4 vFace;
flat in vec4 vSkin[4];

out vec4 o;

const float kTileRes = float(SLOT_TILE_RES);
const float kCoefRes = float(SLOT_FILTER_RES);
const float kRefRes = float(SLOT_REFERENCE_RES);

float Y(vec3 c) { return dot(c, kY); }

vec3 StraightAt(vec2 p) { return Straight(HostAt(p)); }

// Whether the face's own eye is at q, not a hand or an object in front of it
// (the mesh stays on a covered face): an eye has dark detail close by, a hand
// there is even.
float EyeHere(vec2 q, vec2 ax, vec2 up)
{
    float lo = Y(StraightAt(q));
    float hi = lo;
    for (int k = 0; k < 8; ++k) {
        vec2 d = cos(float(k) * 0.7853982) * ax + sin(float(k) * 0.7853982) * up;
        float y1 = Y(StraightAt(q + 0.12 * d));
        float y2 = Y(StraightAt(q + 0.25 * d));
        lo = min(lo, min(y1, y2));
        hi = max(hi, max(y1, y2));
    }
    return 1.0 - smoothstep(0.45, 0.7, lo / max(hi, 0.02));
}

