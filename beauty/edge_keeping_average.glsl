// Edge-keeping 5 x 5 average around picture position p, whose straight colour
// is px: neighbours count less with distance and with their colour's distance
// from ref, measured against the camera noise sg; the centre always counts a
// little, so a pixel unlike all its neighbours keeps itself.
vec3 EdgeKeepingAverage5x5(vec3 px, vec2 p, vec3 ref, vec2 sg)
{
    float rr = 1.0 / (2.0 * 6.25 * max(dot(sg, sg), 1e-6));
    vec3 sum = vec3(0.0);
    float ws = 0.0;
    for (int j = -2; j <= 2; ++j) {
        for (int i = -2; i <= 2; ++i) {
            bool centre = i == 0 && j == 0;
            vec3 c2 = centre ? px : Straight(HostAt(p + vec2(float(i), float(j))));
            vec3 d = c2 - ref;
            float w = exp(-0.5 * float(i * i + j * j) / 2.25) * exp(-dot(d, d) * rr);
            if (centre) w = max(w, 0.1);
            sum += w * c2;
            ws += w;
        }
    }
    return sum / ws;
}
