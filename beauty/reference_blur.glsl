// One separable Gaussian run over a single-source slot atlas; the radius is
// in eye distances.
uniform sampler2D Src0;
uniform vec2 Dir;
uniform float Bs;
uniform float Sigma;

out vec4 result;

void main()
{
    ivec2 q = ivec2(gl_FragCoord.xy);
    int bs = int(Bs);
    int b = q.y / bs;
    result = vec4(0.0);
    if (!Active(b)) return;
    float eye = texelFetch(FaceT, ivec2(3, b), 0).z;
    float sp = max(Sigma * eye / max(Tile(b).z, 1.0) * Bs, 0.5);
    int taps = int(clamp(ceil(2.5 * sp), 1.0, 14.0));
    float st = 2.5 * sp / float(taps);
    ivec2 lo = ivec2(0, b * bs);
    ivec2 hi = ivec2(bs - 1, b * bs + bs - 1);
    ivec2 dir = ivec2(Dir);
    vec4 sum = vec4(0.0);
    float wsum = 0.0;
    for (int k = -taps; k <= taps; ++k) {
        float o = floor(float(k) * st + 0.5);
        float w = exp(-0.5 * o * o / (sp * sp));
        sum += w * texelFetch(Src0, clamp(q + dir * int(o), lo, hi), 0);
        wsum += w;
    }
    result = sum / wsum;
}
