// The picture comparison of one frame in five texels, read back to the CPU:
// texels 0 and 1 the largest difference against compared instances 0..3 and
// 4..7, texel 2 the samples changed since the previous frame, texels 3 and 4
// the clearly differing samples per compared instance.
uniform sampler2D Grid;
out vec4 o;

void main()
{
	int t = int(gl_FragCoord.x);
	vec4 r = vec4(0.0);
	if (t == 2) {
		for (int y = 0; y < kGridRows; ++y) r.x += texelFetch(Grid, ivec2(kGridCols, y), 0).x;
		o = vec4(r.x, 0.0, 0.0, 1.0);
		return;
	}
	int first = kGridCols + 1 + 4 * (t < 2 ? t : t - 3);
	for (int y = 0; y < kGridRows; ++y)
		for (int c = 0; c < 4; ++c) {
			vec4 v = texelFetch(Grid, ivec2(first + c, y), 0);
			if (t < 2) r[c] = max(r[c], v.x);
			else r[c] += v.y;
		}
	o = r;
}
