// The network's input: the view of the picture, 256 x 144, each texel the mean
// of up to 4 x 4 sub-samples so a large picture is not aliased. Sub-samples
// beyond the picture add black.
out vec4 o;

void main()
{
    float rot;
    float shortSide;
    vec4 roi = RoiFromBox(rot, shortSide);
    vec2 uv = floor(gl_FragCoord.xy) + 0.5;
    uv /= vec2(256.0, 144.0);
    int taps = int(clamp(ceil(roi.z / 256.0 / 1.5), 1.0, 4.0));
    vec3 sum = vec3(0.0);
    for (int j = 0; j < taps; ++j) {
        for (int i = 0; i < taps; ++i) {
            vec2 sub = ((vec2(i, j) + 0.5) / float(taps) - 0.5) / vec2(256.0, 144.0);
            vec2 p = RoiToImg(roi, rot, uv + sub);
            if (any(lessThan(p, vec2(0.0))) || any(greaterThan(p, ImgSize))) continue;
            sum += Straight(HostAt(p));
        }
    }
    o = vec4(sum / float(taps * taps), 0.0);
}
