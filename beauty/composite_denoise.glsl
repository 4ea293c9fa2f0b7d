// The denoised picture pixel at q: px, the picture there; den and raw, the
// denoised and raw tile texels; sg, the camera noise at this brightness; fp,
// picture pixels a tile texel; moving, how far a noisy camera and a moving
// face call for the wider average as well.
vec3 DenoisedPixel(vec3 px, vec2 q, vec3 den, vec3 raw, vec2 sg, float fp, float moving)
{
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
    if (moving > 0.0) odn = mix(odn, EdgeKeepingAverage5x5(px, q, odn, sg), moving);
    return odn;
}
