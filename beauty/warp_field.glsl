// The face-shape displacement field: for a point q of the canonical face, in
// eye distances from the canonical eye centre (x to the right on screen, y
// downwards), how far the shape controls move it, in the same units. It is
// defined on the canonical face only, so it turns with the head and carries
// no landmark noise. Every term is linear in its control, so the signed
// controls move both ways.
uniform float S[SHAPE_CONTROLS];  // the shape controls / 100
uniform vec2 CEyeR;    // eye centre on the screen's left
uniform vec2 CEyeL;    // the other eye centre
uniform vec2 CMouth;   // mouth centre
uniform vec2 CCornerR; // mouth corner on the screen's left
uniform vec2 CCornerL; // the other mouth corner

// Smooth bump: 1 at the centre, 0 from x = 1 on.
float Fall(float x)
{
    float f = clamp(1.0 - x * x, 0.0, 1.0);
    return f * f;
}

// Length of v in an ellipse of half-axes r.
float Ell(vec2 v, vec2 r) { return length(v / r); }

vec2 Disp(vec2 q)
{
    vec2 d = vec2(0.0);
    float ax = abs(q.x);
    float sx = sign(q.x);

    // Cheek thinning: cheeks and jaw towards the centre line.
    d.x -= S[S_CHEEK_THINNING] * 0.20 * q.x * smoothstep(0.05, 0.6, q.y) * (1.0 - smoothstep(1.15, 1.45, q.y));

    // Larger and rounder eyes.
    for (int k = 0; k < 2; ++k) {
        vec2 v = q - (k == 0 ? CEyeR : CEyeL);
        d += v * S[S_EYE_ENLARGING] * 0.34 * Fall(Ell(v, vec2(0.36, 0.28)));
        d.y += v.y * S[S_EYE_CIRCLE] * 0.40 * Fall(Ell(v, vec2(0.30, 0.20)));
    }

    // Chin longer or shorter, its middle only.
    d.y += S[S_CHIN] * 0.32 * smoothstep(0.95, 1.38, q.y) * (1.0 - smoothstep(0.3, 0.65, ax));

    // Forehead higher or lower: the hairline moves, the brows stay.
    float h = smoothstep(0.05, 0.65, -q.y);
    d.y -= S[S_FOREHEAD] * 0.30 * h;

    // Narrower nose wings.
    d.x -= S[S_NOSE] * 0.35 * q.x * smoothstep(0.12, 0.30, q.y) * (1.0 - smoothstep(0.55, 0.66, q.y))
           * (1.0 - smoothstep(0.22, 0.34, ax));

    // Mouth size and lip thickness.
    vec2 vm = q - CMouth;
    d += vm * S[S_MOUTH] * 0.7 * Fall(Ell(vm, vec2(0.48, 0.26)));
    d.y += vm.y * S[S_LIP_THICK] * 1.1 * Fall(Ell(vm, vec2(0.42, 0.16)));

    // V shape: the lower jaw inwards, more towards the chin.
    d.x -= S[S_CHEEKV] * 0.20 * q.x * smoothstep(0.6, 1.3, q.y);
    // Narrower face.
    d.x -= S[S_CHEEK_NARROW] * 0.12 * q.x * (1.0 - smoothstep(1.2, 1.45, q.y));
    // Shorter face: the lower face up.
    d.y -= S[S_CHEEK_SHORT] * 0.14 * max(q.y - 0.45, 0.0);
    // Smaller face: everything towards the face centre.
    d -= (q - vec2(0.0, 0.42)) * S[S_CHEEK_SMALL] * 0.10;
    // Cheekbones inwards.
    d.x -= S[S_CHEEKBONES] * 0.12 * sx * Fall(Ell(q - vec2(0.72 * sx, 0.32), vec2(0.30, 0.28)));
    // Philtrum: the mouth up or down.
    d.y += S[S_PHILTRUM] * 0.18 * Fall(Ell(vm, vec2(0.55, 0.32)));

    // Smile: the mouth corners up and a little outwards.
    for (int k = 0; k < 2; ++k) {
        vec2 c = k == 0 ? CCornerR : CCornerL;
        d += vec2(0.03 * sign(c.x), -0.10) * S[S_SMILE] * Fall(Ell(q - c, vec2(0.22, 0.18)));
    }

    // Jaw: the jaw corners inwards, chin and cheeks kept.
    d.x -= S[S_JAW] * 0.16 * sx * Fall(Ell(q - vec2(0.70 * sx, 0.97), vec2(0.34, 0.36)));
    return d;
}
