// Pouch and fold shadows lifted towards the surrounding skin, by at most 35 %:
// the reference at tile point ts holds the skin's mean brightness around them.
vec3 LiftPouchAndFolds(vec3 res, int b, vec2 ts, vec4 m0, float near, float fh)
{
    vec4 rf = texture(RefT, AtlasUV(b, ts, kRefRes));
    if (rf.g > 0.001) {
        float sref = rf.r / rf.g;
        float yr = Y(res);
        res *= 1.0 + (Pouch * 0.9 * m0.b + Naso * 0.8 * m0.a) * near * fh
                         * clamp((sref - yr) / max(yr, 0.03), 0.0, 0.35);
    }
    return res;
}
