// One separable Gaussian run over a single-source slot atlas.
uniform sampler2D Src0;

out vec4 result;

void main()
{
    ivec2 q = ivec2(gl_FragCoord.xy);
    int bs = int(Bs);
    int b = q.y / bs;
    result = vec4(0.0);
    if (!Active(b)) return;
    SlotTaps taps = SlotTapsOf(b);
    vec4 sum = vec4(0.0);
    float wsum = 0.0;
    for (int k = -taps.count; k <= taps.count; ++k) {
        ivec2 p;
        float w = SlotTap(taps, q, k, p);
        sum += w * texelFetch(Src0, p, 0);
        wsum += w;
    }
    result = sum / wsum;
}
