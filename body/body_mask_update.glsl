// The mask update, every frame of a running module: takes a finished network
// result once, blends the shown mask towards it, eases the face area in and
// out, and keeps the info row (view, smoothing unit, body skin model, noise).
uniform sampler2D Seg;     // the network's person probability in R, 256 x 144
uniform sampler2D Prev;    // the mask texture of the previous frame
uniform sampler2D SkinT;   // per-face skin model: texels 0, 1 model, 2 noise
uniform sampler2D Dup;     // x above 0.5: this picture repeats the previous one
uniform int PrevOk;
uniform float Fps;
uniform float NewGen;      // the completed run's number mod 1024, -1 for none

out vec4 o;

// Eases in over 1/8 second and out over 1/3 second.
float FaceZ(ivec2 q, vec4 roi, float rot, float prevZ)
{
    vec2 uv = (vec2(q) + 0.5) / vec2(256.0, 144.0);
    float tg = FaceArea(RoiToImg(roi, rot, uv));
    float f = max(Fps, 10.0);
    return tg > prevZ ? min(tg, prevZ + 8.0 / f) : max(tg, prevZ - 3.0 / f);
}

// The active slot with the highest opacity above 0.5 that has a skin model.
int BestFace()
{
    int best = -1;
    float opacity = 0.5;
    for (int b = 0; b < Faces; ++b) {
        if (!Active(b)) continue;
        float op = texelFetch(FaceT, ivec2(4, b), 0).y;
        if (op <= opacity || texelFetch(SkinT, ivec2(0, b), 0).w <= 0.5) continue;
        best = b;
        opacity = op;
    }
    return best;
}

vec4 InfoTexel(int i, vec4 roi, float rot, float shortSide, bool prevOk)
{
    int best = BestFace();
    if (i == 0) return roi;
    if (i == 1) {
        float unit = prevOk ? texelFetch(Prev, ivec2(1, 144), 0).z : 0.0;
        if (best >= 0) {
            float u = texelFetch(FaceT, ivec2(3, best), 0).z;
            unit = unit > 0.0 ? mix(unit, u, 0.3) : u;
        }
        if (unit <= 0.0) unit = 0.08 * shortSide;
        return vec4(rot, 1.0, unit, 0.0);
    }
    if (i == 2 || i == 3) {
        // Generic skin tones from light to dark until a face is seen, then this
        // person's skin, kept a little wider.
        vec4 cur = i == 2 ? vec4(-0.158, 0.177, 0.5, 1.0) : vec4(0.0070, 0.0048, -0.0048, 0.0);
        bool kept = prevOk && texelFetch(Prev, ivec2(2, 144), 0).w > 0.5;
        if (kept) cur = texelFetch(Prev, ivec2(i, 144), 0);
        if (best >= 0) {
            vec4 f = texelFetch(SkinT, ivec2(i - 2, best), 0);
            if (i == 3) f.xy += 0.0006;
            // The first face replaces the generic model outright: mixed in a
            // quarter at a time, the generic spread (light to dark skin, and
            // with it tan and orange cloth) would stay for many results, and
            // for good on a still picture, which takes one result only.
            // Texel 3's w carries the face's sample count: 0 in the generic model.
            bool seeded = kept && texelFetch(Prev, ivec2(3, 144), 0).w > 0.5;
            cur = seeded ? mix(cur, f, 0.25) : f;
        }
        return cur;
    }
    if (i == 5) {
        vec4 cur = vec4(0.012, 0.012, 0.0, 0.0);
        vec4 pn = texelFetch(Prev, ivec2(5, 144), 0);
        if (prevOk && pn.w > 0.5) cur = pn;
        if (best >= 0) {
            vec4 nz = texelFetch(SkinT, ivec2(2, best), 0);
            if (nz.w > 0.5) cur = cur.w > 0.5 ? vec4(mix(cur.xy, nz.yz, 0.25), 0.0, 1.0) : vec4(nz.yz, 0.0, 1.0);
        }
        return cur;
    }
    return vec4(0.0);
}

void main()
{
    ivec2 q = ivec2(gl_FragCoord.xy);
    vec4 pg = PrevOk != 0 ? texelFetch(Prev, ivec2(4, 144), 0) : vec4(-1.0, 0.0, 0.0, 0.0);
    bool dup = PrevOk != 0 && texelFetch(Dup, ivec2(0, 0), 0).x > 0.5;
    // On a repeated picture only a first result, after 8 repeats in a row, is
    // taken: a picture frozen from the start still gets a mask.
    bool take = NewGen >= 0.0 && abs(NewGen - pg.x) > 0.5 && (!dup || (pg.x < 0.0 && pg.z >= 8.0));

    if (!take) {
        vec4 pv = PrevOk != 0 ? texelFetch(Prev, q, 0) : vec4(0.0);
        if (q == ivec2(4, 144)) {
            pv = vec4(pg.x, dup ? pg.y : min(pg.y + 1.0, 64.0), dup ? min(pg.z + 1.0, 64.0) : 0.0, 0.0);
        } else if (q.y < 144 && PrevOk != 0 && !dup) {
            pv.z = FaceZ(q, texelFetch(Prev, ivec2(0, 144), 0), texelFetch(Prev, ivec2(1, 144), 0).x, pv.z);
        }
        o = pv;
        return;
    }

    float rot;
    float shortSide;
    vec4 roi = RoiFromBox(rot, shortSide);
    vec4 p0 = texelFetch(Prev, ivec2(0, 144), 0);
    vec4 p1 = texelFetch(Prev, ivec2(1, 144), 0);
    bool prevOk = PrevOk != 0 && p1.y > 0.5;
    bool same = prevOk && abs(p1.x - rot) < 0.01 && all(lessThan(abs(p0 - roi), vec4(0.01 * roi.z)));

    if (q.y < 144) {
        float m = 0.0;
        for (int j = -1; j <= 1; ++j)
            for (int i = -1; i <= 1; ++i)
                m = max(m, texelFetch(Seg, clamp(q + ivec2(i, j), ivec2(0), ivec2(255, 143)), 0).r);
        vec4 pv = texelFetch(Prev, q, 0);
        float shown = mix(pv.y, pv.x, clamp((pg.y + 1.0) / float(PHASES), 0.0, 1.0));
        float nm = same ? max(m, mix(pv.x, m, 0.5)) : m;
        o = vec4(nm, same ? shown : nm, FaceZ(q, roi, rot, PrevOk != 0 ? pv.z : 0.0), 1.0);
        return;
    }
    o = q.x == 4 ? vec4(NewGen, 0.0, 0.0, 0.0) : InfoTexel(q.x, roi, rot, shortSide, prevOk);
}
