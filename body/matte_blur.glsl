// One separable Gaussian run over the matte grid, on the first Planes source
// attachments. After the first horizontal and vertical run over the sums
// (Mode 1) the guided filter's coefficients are formed: the matte in a
// window is a . I + b, the least-squares fit of the person probability to the
// colour, so where the colour has an edge the matte takes that edge.
uniform sampler2D Src0;
uniform sampler2D Src1;
uniform sampler2D Src2;
uniform sampler2D Src3;
uniform vec2 Dir;
uniform float Radius;
uniform int Planes;
uniform int Mode;
uniform float Eps;
uniform vec2 Grid;

layout(location = 0) out vec4 out0;
layout(location = 1) out vec4 out1;
layout(location = 2) out vec4 out2;
layout(location = 3) out vec4 out3;

void main()
{
    ivec2 q = ivec2(gl_FragCoord.xy);
    ivec2 last = ivec2(Grid) - 1;
    int T = int(ceil(2.5 * Radius));
    vec4 s0 = vec4(0.0), s1 = vec4(0.0), s2 = vec4(0.0), s3 = vec4(0.0);
    float wsum = 0.0;
    for (int k = -T; k <= T; ++k) {
        float w = exp(-0.5 * float(k * k) / (Radius * Radius));
        ivec2 cell = clamp(q + ivec2(Dir * float(k)), ivec2(0), last);
        s0 += w * texelFetch(Src0, cell, 0);
        if (Planes > 1) {
            s1 += w * texelFetch(Src1, cell, 0);
            s2 += w * texelFetch(Src2, cell, 0);
            s3 += w * texelFetch(Src3, cell, 0);
        }
        wsum += w;
    }
    s0 /= wsum;
    s1 /= wsum;
    s2 /= wsum;
    s3 /= wsum;
    if (Mode != 1) {
        out0 = s0;
        out1 = s1;
        out2 = s2;
        out3 = s3;
        return;
    }
    out1 = out2 = out3 = vec4(0.0);
    float W = s3.a;
    // A window wholly outside the picture: no person.
    if (W < 1e-4) {
        out0 = vec4(0.0);
        return;
    }
    vec3 mI = s0.rgb / W;
    float mp = s0.a / W;
    vec3 rr = s1.rgb / W;  // (rr, rg, rb)
    float gg = s1.a / W;
    float gb = s2.r / W;
    float bb = s2.g / W;
    mat3 S = mat3(rr.x - mI.r * mI.r + Eps, rr.y - mI.r * mI.g, rr.z - mI.r * mI.b,
                  rr.y - mI.r * mI.g, gg - mI.g * mI.g + Eps, gb - mI.g * mI.b,
                  rr.z - mI.r * mI.b, gb - mI.g * mI.b, bb - mI.b * mI.b + Eps);
    vec3 cIp = s3.rgb / W - mI * mp;
    vec3 a = inverse(S) * cIp;
    out0 = vec4(a, mp - dot(a, mI));
}
