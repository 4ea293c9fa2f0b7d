// The taps of one separable Gaussian run along Dir inside slot b's band of a
// slot atlas with Bs-texel tiles. The radius Sigma is in eye distances, so a
// far face and a close-up are smoothed alike.
uniform vec2 Dir;
uniform float Bs;
uniform float Sigma;

struct SlotTaps
{
    float sp;       // Gaussian sigma in atlas texels
    int count;      // taps on each side of the centre
    float spacing;  // texels from one tap to the next
    ivec2 lo;
    ivec2 hi;
};

SlotTaps SlotTapsOf(int b)
{
    int bs = int(Bs);
    SlotTaps t;
    float eye = texelFetch(FaceT, ivec2(FACE_EYES, b), 0).z;
    t.sp = max(Sigma * eye / max(Tile(b).z, 1.0) * Bs, 0.5);
    t.count = int(clamp(ceil(2.5 * t.sp), 1.0, 14.0));
    t.spacing = 2.5 * t.sp / float(t.count);
    t.lo = ivec2(0, b * bs);
    t.hi = ivec2(bs - 1, b * bs + bs - 1);
    return t;
}

// Tap k's weight, and in p the texel it reads for fragment q, clamped to the
// slot's band: no slot ever reads another's data.
float SlotTap(SlotTaps t, ivec2 q, int k, out ivec2 p)
{
    float o = floor(float(k) * t.spacing + 0.5);
    p = clamp(q + ivec2(Dir) * int(o), t.lo, t.hi);
    return exp(-0.5 * o * o / (t.sp * t.sp));
}
