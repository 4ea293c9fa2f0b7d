// K x K convolution over all input slices. An input that is neither upsampled
// nor scaled is read directly, without the cost of In. The kernel is built
// per layer shape, so the branch not taken folds away and the tap loops have
// constant bounds.
vec4 PlainTaps(int k, int os, int x, int y, int b)
{
	int y0 = y * Stride - PadT;
	int x0 = x * Stride - PadL;
	vec4 acc = vec4(Zero);
	for (int ty = 0; ty < k; ++ty) {
		int sy = y0 + ty;
		float vy = (sy >= 0 && sy < InH) ? 1.0 : 0.0;
		int row = b * InH + clamp(sy, 0, InH - 1);
		for (int tx = 0; tx < k; ++tx) {
			int sx = x0 + tx;
			float v = (sx >= 0 && sx < InW) ? vy : 0.0;
			int column = clamp(sx, 0, InW - 1);
			int wb = Base + ((os * k + ty) * k + tx) * Sin * 4;
			for (int is = 0; is < Sin; ++is)
				acc += M(wb + 4 * is) * (v * SrcAt(ivec2(is * InW + column, row)));
		}
	}
	return acc;
}

vec4 InputTaps(int os, int x, int y, int b)
{
	vec4 acc = vec4(Zero);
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
	return acc;
}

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
	if (Up != 0 || UseSc != 0)
		acc += InputTaps(os, x, y, b);
	else
		acc += PlainTaps(K, os, x, y, b);
	o = Finish(acc, os, x, y, b);
}
