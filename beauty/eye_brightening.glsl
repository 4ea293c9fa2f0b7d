// Eyes brightened by e: the iris detail and the whites lifted, the whites
// freed of colour; px is the picture at q, detail the face's fine detail and
// fp picture pixels a tile texel.
vec3 BrightenEyes(vec3 res, float e, vec2 q, vec3 px, vec3 detail, float fp)
{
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
    return FromYCC(y3);
}
