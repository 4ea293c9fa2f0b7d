// K x K convolution over all input slices, reading the input through In so
// that it may be upsampled and channel-scaled on the way.
void main()
{
	ivec2 p = ivec2(gl_FragCoord.xy);
	int os = p.x / OutW;
	int x = p.x - os * OutW;
	int b = p.y / OutH;
	int y = p.y - b * OutH;
	if (Off(b)) {
		o = vec4(0.0);
		return;
	}
	vec4 acc = Wt(Bias + os);
	for (int ty = 0; ty < K; ++ty) {
		int sy = y * Stride - PadT + ty;
		if (sy < 0 || sy >= InH) continue;
		for (int tx = 0; tx < K; ++tx) {
			int sx = x * Stride - PadL + tx;
			if (sx < 0 || sx >= InW) continue;
			int wb = Base + ((os * K + ty) * K + tx) * Sin * 4;
			for (int is = 0; is < Sin; ++is)
				acc += M(wb + 4 * is) * In(is, sx, sy, b);
		}
	}
	o = Finish(acc, os, x, y, b);
}
