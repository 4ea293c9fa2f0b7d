// Pouch and fold reference sums: the brightness of the plain skin around the
// under-eye pouches and nasolabial folds, at an eighth of the tile resolution.
uniform sampler2D Den;
uniform sampler2D Ras0;
uniform sampler2D Mask0;
uniform float Res;

out vec4 sums;   // (sum of w * Y, sum of w, 0, 1)

void main()
{
    ivec2 q = ivec2(gl_FragCoord.xy);
    int b = q.y / SLOT_REFERENCE_RES;
    sums = vec4(0.0, 0.0, 0.0, 1.0);
    if (!Active(b)) return;
    float sy = 0.0;
    float sw = 0.0;
    for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < 4; ++i) {
            ivec2 p = 8 * q + 2 * ivec2(i, j);
            vec4 r = texelFetch(Ras0, p, 0);
            if (r.b < 0.99 || r.a > 1.5) continue;
            vec4 m = texture(Mask0, r.rg);
            vec4 x = texelFetch(Den, p, 0);
            // Skin outside the pouch and fold areas.
            float w = m.r * (1.0 - m.b) * (1.0 - m.a) * x.a;
            sy += w * dot(x.rgb, kY);
            sw += w;
        }
    }
    sums = vec4(sy, sw, 0.0, 1.0);
}
