// Skin statistics of the person on the 512 x 288 grid over the view: every
// sample weighted by how much its neighbourhood looks like this person's skin.
layout(location = 0) out vec4 out0;   // (sum w * colour, sum w) / n
layout(location = 1) out vec4 out1;   // (sum w * colour^2, sum w * fine texture^2) / n

void main()
{
    out0 = vec4(0.0, 0.0, 0.0, 1e-4);
    out1 = vec4(0.0);
    if (!BodyValid()) return;
    vec4 roi = BodyInfo(0);
    float rot = BodyInfo(1).x;
    vec4 m0 = BodyInfo(2);
    vec4 m1 = BodyInfo(3);
    int T = int(clamp(ceil(roi.z / 512.0 / 4.0), 1.0, 3.0));
    vec2 q = floor(gl_FragCoord.xy);
    vec4 s0 = vec4(0.0);
    vec4 s1 = vec4(0.0);
    for (int j = 0; j < T; ++j) {
        for (int i = 0; i < T; ++i) {
            vec2 uv = (q + (vec2(i, j) + 0.5) / float(T)) / vec2(512.0, 288.0);
            vec2 p = roi.xy + Rot(rot) * ((uv - 0.5) * roi.zw);
            if (any(lessThan(p, vec2(0.0))) || any(greaterThan(p, ImgSize))) {
                s0.w += 1e-4;
                continue;
            }
            vec4 h = HostAt(p);
            vec3 c = Straight(h);
            float pm = BodyPersonWeight(uv);
            float w = 1e-4;
            if (pm > 0.0) {  // beyond the person the weight is the floor: no skin test needed
                // The skin test runs on the local mean, so camera noise does not throw skin out.
                vec3 cl = 0.2 * (c + Straight(HostAt(p + vec2(1.0, 0.0))) + Straight(HostAt(p - vec2(1.0, 0.0)))
                                 + Straight(HostAt(p + vec2(0.0, 1.0))) + Straight(HostAt(p - vec2(0.0, 1.0))));
                float y = dot(cl, kY);
                w = max(pm * BodySkinLike(cl, m0, m1) * h.a * smoothstep(0.04, 0.08, y)
                        * (1.0 - smoothstep(0.9, 0.97, y)), 1e-4);
                // Fine texture: the pixel against its cross mean. Zero on shading
                // and soft shadows, large on strands of hair and woven cloth.
                float lap = dot(c, kY) - y;
                s1.w += w * lap * lap;
            }
            s0 += vec4(w * c, w);
            s1.rgb += w * c * c;
        }
    }
    float n = float(T * T);
    out0 = s0 / n;
    out1 = s1 / n;
}
