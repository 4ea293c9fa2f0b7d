// Guided-filter statistics at a quarter of the tile resolution: skin-weighted
// sums of colour and squared colour over each 4 x 4 block of tile texels,
// where a face pixel can reach them.
uniform sampler2D Den;
uniform sampler2D Ras0;
uniform sampler2D Mask0;
uniform sampler2D SkinT;
uniform float Res;
uniform float Down;

layout(location = 0) out vec4 moments;   // sum of w * rgb, sum of w
layout(location = 1) out vec4 squares;   // sum of w * rgb^2

void main()
{
    ivec2 q = ivec2(gl_FragCoord.xy);
    int cells = int(Res / Down);
    int b = q.y / cells;
    moments = vec4(0.0);
    squares = vec4(0.0);
    if (!Active(b) || !InReach(q * int(Down))) return;
    vec4 m0 = texelFetch(SkinT, ivec2(0, b), 0);
    vec4 m1 = texelFetch(SkinT, ivec2(1, b), 0);
    int down = int(Down);

    for (int j = 0; j < down; ++j) {
        for (int i = 0; i < down; ++i) {
            ivec2 p = q * down + ivec2(i, j);
            vec4 x = texelFetch(Den, p, 0);
            vec4 r = texelFetch(Ras0, p, 0);
            float inMesh = smoothstep(0.98, 1.0, r.b);
            float lk = SkinLike(x.rgb, m0, m1, 1.5);
            // On the ring the masks would be smeared into radial streaks: plain skin there.
            float mk = mix(1.0, texture(Mask0, r.rg).r, inMesh);
            // Inside the mesh other tones count half, so the local mean follows
            // shadows, beard and glasses instead of painting skin over them.
            float w = r.a > 1.5 ? 0.0 : mk * r.b * mix(lk, 0.5 + 0.5 * lk, inMesh) * x.a;
            w = max(w, 1e-4);
            moments += vec4(w * x.rgb, w);
            squares += vec4(w * x.rgb * x.rgb, 0.0);
        }
    }
}
