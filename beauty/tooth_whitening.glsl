// Teeth whitened by amount: light, weakly coloured mouth pixels lose colour
// and gain brightness.
vec3 WhitenTeeth(vec3 res, float amount)
{
    vec3 y3 = ToYCC(res);
    float sat = length(y3.yz) / max(y3.x, 0.05);
    float th = smoothstep(0.28, 0.50, y3.x) * (1.0 - smoothstep(0.18, 0.40, sat));
    y3.yz *= 1.0 - 0.85 * amount * th;
    y3.x += 0.12 * amount * th * (1.0 - y3.x);
    return FromYCC(y3);
}
