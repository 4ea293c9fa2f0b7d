// One separable Gaussian run over the body grid, with a radius of "Sigma"
// smoothing units (eye distances); after the first horizontal and vertical run
// (Mode 1) the guided-filter coefficients a and b are formed.
uniform sampler2D Src0;
uniform sampler2D Src1;
uniform vec2 Dir;
uniform float Sigma;
uniform float Eps;
uniform int Mode;

layout(location = 0) out vec4 out0;
layout(location = 1) out vec4 out1;

void main()
{
    ivec2 q = ivec2(gl_FragCoord.xy);
    vec4 roi = BodyInfo(0);
    if (!BodyValid()) roi.z = 512.0;
    // Sigma eye distances times the unit in picture pixels, over picture pixels per cell.
    float sp = max(Sigma * BodyInfo(1).z / (roi.z / 512.0), 0.5);
    int T = int(clamp(ceil(2.5 * sp), 1.0, 10.0));
    float st = 2.5 * sp / float(T);
    vec4 c0 = vec4(0.0);
    vec4 c1 = vec4(0.0);
    float wsum = 0.0;
    for (int k = -T; k <= T; ++k) {
        float off = floor(float(k) * st + 0.5);
        float w = exp(-0.5 * off * off / (sp * sp));
        ivec2 cell = clamp(q + ivec2(Dir * off), ivec2(0), ivec2(511, 287));
        c0 += w * texelFetch(Src0, cell, 0);
        c1 += w * texelFetch(Src1, cell, 0);
        wsum += w;
    }
    c0 /= wsum;
    c1 /= wsum;
    if (Mode != 1) {
        out0 = c0;
        out1 = c1;
        return;
    }
    float W = max(c0.a, 1e-6);
    vec3 m = c0.rgb / W;
    vec3 v = max(c1.rgb / W - m * m, vec3(0.0));
    float e = Eps * (0.4 + dot(m, kY));
    vec4 nz = BodyInfo(5);
    // Noise of the camera's size counts as flat skin.
    if (nz.w > 0.5) e += 2.5 * (nz.x * nz.x + 0.5 * nz.y * nz.y) * max(dot(m, kY), 0.02);
    vec3 a = v / (v + e);
    float cov = clamp(4.0 * W, 0.0, 1.0);
    a = mix(vec3(1.0), a, cov);
    out0 = vec4(a, cov);
    // The fine texture of the skin-like samples here, as a luma deviation.
    out1 = vec4((m - a * m) * cov, sqrt(max(c1.a / W, 0.0)));
}
