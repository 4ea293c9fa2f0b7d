// Beauty composite, fragment stage: the visible face. For every picture pixel
// on a tracked face it combines the region raster, the denoised tile, the skin
// model, the guided-filter coefficients and the pouch and fold reference into
// the final colour; pixels off the face are discarded, so the output pass's
// result stays there. Each fragment replaces the destination pixel.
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

    float nnF = nz.w > 0.5 ? smoothstep(0.003, 0.008, nz.y) : 0.0;
    float mvF = smoothstep(0.25, 1.6, vFace.x * FpsC);
    vec3 odn = DenoisedPixel(px, q, den, raw, sg, fp, nnF * mvF);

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
    vec3 ob;
    vec3 smB;
    float bw;
    float cwB;
    bool hasB = BodyRing(q, near, faceW, px, od, lp, detail, ob, smB, bw, cwB);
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

    res = LiftPouchAndFolds(res, b, ts, m0, near, fh);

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

    if (EyeBright > 0.0 && eye * eyeP > 0.0) res = BrightenEyes(res, EyeBright * eye * eyeP, q, px, detail, fp);

    if (Tooth > 0.0 && mouth > 0.5) res = WhitenTeeth(res, Tooth);

    if (ShowMesh == 1) res = MeshOverlay(res, r.rg, inMesh, max(skinW, bw * ring), near, ring);

    res = clamp(res, 0.0, 1.0);
    // The face path fades in and out with the tracking and the trust in its mesh.
    res = mix(ob, res, faceW);
    o = vec4(res * a, a);
}
