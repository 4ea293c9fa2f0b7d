// Whole-body skin functions while the body path is not available: every test
// answers "not body skin", so the picture passes keep their plain copy.
uniform sampler2D BodyM;
uniform sampler2D BodyA;
uniform sampler2D BodyB;
uniform int BodyOn;
uniform float BodyBlur;
uniform float BodyDetail;
uniform float BodyColor;
uniform float BodyRed;

bool BodyNear(vec2 p, out vec3 g) { g = vec3(0.0); return false; }
vec2 BodyUV(vec2 p) { return vec2(-1.0); }
bool BodyMayTouch(vec2 uvMin, vec2 uvMax) { return false; }
float BodySkinQuick(vec3 o) { return 0.0; }
bool BodyWeightsLike(vec3 g, vec3 lp, float lk, out float bw, out float cw, out vec4 ca, out vec3 cb)
{
    bw = 0.0;
    cw = 0.0;
    ca = vec4(1.0, 1.0, 1.0, 0.0);
    cb = vec3(0.0);
    return false;
}
bool BodyWeightsChange(float bw, float cw) { return false; }
vec3 BodySmoothed(vec3 o, vec3 detail, float bw, vec4 ca, vec3 cb) { return o; }
vec4 BodyNoise() { return vec4(0.0); }
bool BodyAt(vec3 g, vec3 o, vec3 lp, vec3 detail, out vec3 smB, out float bw, out float cw)
{
    smB = o;
    bw = 0.0;
    cw = 0.0;
    return false;
}
vec3 BodyApplyDn(vec3 o, vec3 od, vec3 smB, float bw, float cw) { return o; }
