// Beauty composite, fragment stage: the visible face. For every picture pixel
// on a tracked face it combines the region raster, the denoised tile, the skin
// model, the guided-filter coefficients and the pouch and fold reference into
// the final colour; pixels off the face are discarded, so the output pass's
// result stays there. Each fragment replaces the destination pixel.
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

void main()
{
    int b = vB;
    vec4 tile = vTile;
    vec2 p = ImgPoint(gl_FragCoord.xy - Vp.xy);
    vec2 t = ImgToTile(tile, p);
    if (any(lessThan(t, vec2(0.0))) || any(greaterThan(t, vec2(1.0)))) discard;

    // The face-shape warp: the source point of this pixel (itself without it).
    bool warped;
    vec2 ts = WarpSource(b, tile, t, p, warped);

    vec4 r = texture(Ras0, AtlasUV(b, ts, kTileRes));
    float near = r.b;
    if (near < 0.002 && !warped) discard;

    vec2 q = warped ? TileToImg(tile, ts) : p;
    vec4 s = HostAt(q);
    float a = s.a;
    vec3 px = Straight(s);
    vec2 au = AtlasUV(b, ts, kTileRes);

    // Camera noise of this face.
    vec3 den = texture(DenT, au).rgb;
    float yl = max(Y(den), 0.02);
    vec4 nz = vSkin[2];
    if (nz.w < 0.5) nz = BodyNoise();
    vec2 sg = (nz.w > 0.5 ? nz.yz : vec2(0.012)) * sqrt(yl);
    float fp = max(tile.z / kTileRes, 1.0);
    vec3 raw = texture(RawT, au).rgb;

    // Edge-keeping 3 x 3 average: the denoised tile plus the clearly visible
    // detail beyond it decides the weights, not the pixel's own noisy value.
    vec3 ob3 = px;
    vec2 sgb = sg;
    if (length(sg) > 0.0015) {
        vec3 g0 = den + Core(px - raw, 1.6 * sg);
        float rk = 1.0 / (12.5 * dot(sg, sg));
        vec3 sum = vec3(0.0);
        float ws = 0.0;
        float ww = 0.0;
        for (int j = -1; j <= 1; ++j) {
            for (int i = -1; i <= 1; ++i) {
                vec3 c = (i == 0 && j == 0) ? px : StraightAt(q + vec2(float(i), float(j)));
                vec3 d = c - g0;
                float w = exp(-dot(d, d) * rk) * ((i != 0 && j != 0) ? 0.7 : 1.0);
                sum += w * c;
                ws += w;
                ww += w * w;
            }
        }
        if (ws > 0.3) {
            ob3 = sum / ws;
            sgb = sg * clamp(1.2 * sqrt(ww) / ws, 0.3, 1.0);
        }
    }
    // A face no larger than its tile is cored at the full noise level, a
    // close-up at the averaged picture's level.
    vec3 odn = den + Core(ob3 - raw, mix(sg, sgb, smoothstep(1.0, 2.0, fp)));

    // Noisy camera and moving face: an edge-keeping 5 x 5 average as well.
    float nnF = nz.w > 0.5 ? smoothstep(0.003, 0.008, nz.y) : 0.0;
    float mvF = smoothstep(0.25, 1.6, vFace.x * FpsC);
    if (nnF * mvF > 0.0) {
        float rr = 1.0 / (2.0 * 6.25 * max(dot(sg, sg), 1e-6));
        vec3 sum = vec3(0.0);
        float ws = 0.0;
        for (int j = -2; j <= 2; ++j) {
            for (int i = -2; i <= 2; ++i) {
                bool centre = i == 0 && j == 0;
                vec3 c2 = centre ? px : StraightAt(q + vec2(float(i), float(j)));
                vec3 d = c2 - odn;
                float w = exp(-0.5 * float(i * i + j * j) / 2.25) * exp(-dot(d, d) * rr);
                if (centre) w = max(w, 0.1);
                sum += w * c2;
                ws += w;
            }
        }
        odn = mix(odn, sum / ws, nnF * mvF);
    }

    // Local means at the tile texel scale.
    float dt = max(1.0 / kTileRes, 1.0 / max(tile.z, 1.0));
    vec3 lpD = (den + texture(DenT, AtlasUV(b, ts + vec2(dt, 0.0), kTileRes)).rgb
                + texture(DenT, AtlasUV(b, ts - vec2(dt, 0.0), kTileRes)).rgb
                + texture(DenT, AtlasUV(b, ts + vec2(0.0, dt), kTileRes)).rgb
                + texture(DenT, AtlasUV(b, ts - vec2(0.0, dt), kTileRes)).rgb) / 5.0;
    vec3 lpR = (px + StraightAt(q + vec2(fp, 0.0)) + StraightAt(q - vec2(fp, 0.0))
                + StraightAt(q + vec2(0.0, fp)) + StraightAt(q - vec2(0.0, fp))) / 5.0;

    // A clean camera keeps the picture (the sharpest), a noisy one the denoised pixel.
    float nn = nnF;
    vec3 od = mix(px, odn, nn);
    vec3 lp = mix(lpR, lpD, nn);
    vec3 detail = od - lp;

    // Body path around the face and on a face that fades.
    float faceW = vFace.y * vFace.z;
    vec3 ob = px;
    vec3 smB = px;
    float bw = 0.0;
    float cwB = 0.0;
    bool hasB = false;
    vec3 g;
    if ((near < 0.999 || faceW < 0.999) && BodyNear(q, g) && BodyAt(g, od, lp, detail, smB, bw, cwB)) {
        hasB = true;
        ob = BodyApplyDn(px, od, smB, bw, cwB);
    } else {
        smB = px;
        bw = 0.0;
        cwB = 0.0;
    }
    if (near < 0.002) {
        o = vec4(ob * a, a);
        return;
    }

    float mouth = step(1.5, r.a);
    float inMesh = smoothstep(0.98, 1.0, near);
    float ring = 1.0 - inMesh;
    // Outside the mesh proper the masks are smeared into radial streaks: plain skin.
    vec4 m0 = mix(vec4(1.0, 0.0, 0.0, 0.0), texture(MaskA, vec3(r.rg, 0.0)), inMesh);
    vec4 m1 = texture(MaskA, vec3(r.rg, 1.0)) * inMesh;

    // The skin test reads the denoised tile, steady from frame to frame, so
    // the edge of the smoothed area does not shimmer.
    vec4 sm0 = vSkin[0];
    vec4 sm1 = vSkin[1];
    float lk = SkinLike(den, sm0, sm1, 1.5);
    float fh = FaceHue(den, sm0);
    // Inside the face mesh other tones are smoothed half as much.
    float skinW = (1.0 - mouth) * m0.r * near * mix(lk, 0.5 + 0.5 * lk, inMesh * fh);

    vec2 ac = AtlasUV(b, ts, kCoefRes);
    vec3 base = texture(CoefA, ac).rgb * od + texture(CoefB, ac).rgb;
    vec3 sm = base + (TexKeep + Sharpen) * detail;
    float sw = clamp(Blur * skinW + (Pouch * 0.5 * m0.b + Naso * 0.45 * m0.a) * near * fh * (1.0 - mouth), 0.0, 1.0);
    if (hasB) {
        // In the ring the stronger of the face and body paths, ending in exactly
        // the body result at the ring's outer edge.
        sm = mix(smB, sm, near);
        sw = max(sw, bw * ring);
    }
    // The unsmoothed parts (eyes, brows, lips, skin by 1 - Blur) still lose the camera noise.
    float dnW = max(near, hasB ? clamp(2.0 * bw / max(Blur, 0.05), 0.0, 1.0) : 0.0);
    vec3 res = mix(mix(px, od, dnW * clamp(2.0 * Blur, 0.0, 1.0)), sm, sw);

    // Pouch and fold shadows lifted towards the surrounding skin, by at most 35 %.
    vec4 rf = texture(RefT, AtlasUV(b, ts, kRefRes));
    if (rf.g > 0.001) {
        float sref = rf.r / rf.g;
        float yr = Y(res);
        res *= 1.0 + (Pouch * 0.9 * m0.b + Naso * 0.8 * m0.a) * near * fh
                         * clamp((sref - yr) / max(yr, 0.03), 0.0, 0.35);
    }

    res = Foundation(res, base, detail, TexKeep, skinW, sm0);

    // Contour and highlight.
    res *= 1.0 - Threed * 0.08 * m1.r * near * fh;
    res += Threed * 0.24 * m1.g * near * fh * (1.0 - res);

    // Whitening and rosy tone: the face, less on its features.
    float cw = max(near * mix(lk, 1.0, 0.75 * inMesh * fh) * (1.0 - 0.45 * m0.g), cwB * ring);
    res = Whiten(clamp(res, 0.0, 1.0), ColorL * cw);
    res = Rosy(res, RedL * cw);

    vec2 axE = Rot(tile.w) * vec2(vFace.w, 0.0);
    vec2 upE = vec2(axE.y, -axE.x);
    float eye = m1.a * inMesh;
    MakeupMasks mm = MakeupMasksAt(MaskA, r.rg, inMesh, fh);
    float eyeP = EyeBright * eye + EyeMakeupWeight(mm) > 0.0 ? EyeHere(q, axE, upE) : 0.0;

    res = MaskedMakeup(res, mm, eyeP);
    // The lip contours are measured only where lipstick can land.
    if (MkLip > 0.0 && mm.mk.r > 0.0) res = Lipstick(res, mm, LipOutline(b, q), vOpen, od, sm0, vSkin[3]);

    if (EyeBright > 0.0 && eye * eyeP > 0.0) {
        float e = EyeBright * eye * eyeP;
        float f3 = 3.0 * fp;
        vec3 lp2 = 0.25 * (StraightAt(q + vec2(f3, f3)) + StraightAt(q + vec2(-f3, f3))
                           + StraightAt(q + vec2(f3, -f3)) + StraightAt(q + vec2(-f3, -f3)));
        vec3 y3 = ToYCC(res);
        float sat = length(y3.yz) / max(y3.x, 0.05);
        float sclera = smoothstep(0.30, 0.55, y3.x) * (1.0 - smoothstep(0.12, 0.30, sat));
        y3.x += e * (0.7 * Y(detail) + 0.45 * Y(px - lp2));
        y3.x *= 1.0 - 0.18 * e * (1.0 - smoothstep(0.08, 0.32, y3.x));
        y3.yz *= 1.0 - 0.5 * e * sclera;
        y3.x += e * (0.04 * (1.0 - y3.x) + 0.10 * sclera * (1.0 - y3.x));
        res = FromYCC(y3);
    }

    if (Tooth > 0.0 && mouth > 0.5) {
        vec3 y3 = ToYCC(res);
        float sat = length(y3.yz) / max(y3.x, 0.05);
        float th = smoothstep(0.28, 0.50, y3.x) * (1.0 - smoothstep(0.18, 0.40, sat));
        y3.yz *= 1.0 - 0.85 * Tooth * th;
        y3.x += 0.12 * Tooth * th * (1.0 - y3.x);
        res = FromYCC(y3);
    }

    if (ShowMesh == 1) {
        vec2 gl = abs(fract(32.0 * r.rg) - 0.5);
        float line = (1.0 - smoothstep(0.0, 0.08, min(gl.x, gl.y))) * inMesh;
        res = mix(res, vec3(1.0, 0.3, 0.6), 0.35 * max(skinW, bw * ring));
        res = mix(res, vec3(0.2, 1.0, 0.4), 0.6 * line);
        res = mix(res, vec3(0.2, 0.6, 1.0), 0.4 * near * ring);
    }

    res = clamp(res, 0.0, 1.0);
    // The face path fades in and out with the tracking and the trust in its mesh.
    res = mix(ob, res, faceW);
    o = vec4(res * a, a);
}
