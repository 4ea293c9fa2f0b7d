// The sums of the person matte's guided filter on its grid over the body
// view: the picture's colour I guides, the person probability p is refined.
// Each cell averages a few picture samples (the grid is coarser than the
// picture); samples outside the picture do not count.
uniform vec2 Grid;

layout(location = 0) out vec4 out0;  // (I, p)
layout(location = 1) out vec4 out1;  // (I.r * I, I.g * I.g)
layout(location = 2) out vec4 out2;  // (I.g * I.b, I.b * I.b, 0, 0)
layout(location = 3) out vec4 out3;  // (I * p, share of the cell inside the picture)

void main()
{
    out0 = vec4(0.0);
    out1 = vec4(0.0);
    out2 = vec4(0.0);
    out3 = vec4(0.0);
    if (!BodyValid()) return;
    vec4 roi = BodyInfo(0);
    int T = int(clamp(ceil(roi.z / Grid.x / 2.0), 1.0, 3.0));
    vec2 q = floor(gl_FragCoord.xy);
    for (int j = 0; j < T; ++j) {
        for (int i = 0; i < T; ++i) {
            vec2 uv = (q + (vec2(i, j) + 0.5) / float(T)) / Grid;
            vec2 p = BodyImg(uv);
            if (any(lessThan(p, vec2(0.0))) || any(greaterThan(p, ImgSize))) continue;
            vec3 c = Straight(HostAt(p));
            // The segmentation and the core of the tracked faces (not the face
            // area's soft ellipse, whose edge is none of the picture's).
            float m = max(smoothstep(0.3, 0.7, BodySegmentOf(BodyMaskAt(uv).rgb)), FaceCore(p));
            out0 += vec4(c, m);
            out1 += vec4(c.r * c, c.g * c.g);
            out2 += vec4(c.g * c.b, c.b * c.b, 0.0, 0.0);
            out3 += vec4(c * m, 1.0);
        }
    }
    float n = float(T * T);
    out0 /= n;
    out1 /= n;
    out2 /= n;
    out3 /= n;
}
