// Whole separable block in one pass: the depthwise result of every input slice
// is recomputed here and fed straight into the 1 x 1 product.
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
	vec4 acc = Wt(Bias2 + os);
	for (int is = 0; is < Sin; ++is) {
		vec4 d = Wt(Bias + is);
		int wb = Base + is * K * K;
		ivec2 q = ivec2(is * InW, b * InH);
		for (int ty = 0; ty < K; ++ty) {
			int sy = y * Stride - PadT + ty;
			if (sy < 0 || sy >= InH) continue;
			for (int tx = 0; tx < K; ++tx) {
				int sx = x * Stride - PadL + tx;
				if (sx < 0 || sx >= InW) continue;
				d += Wt(wb + ty * K + tx) * texelFetch(Src, q + ivec2(sx, sy), 0);
			}
		}
		acc += M(Base2 + (os * Sin + is) * 4) * d;
	}
	o = Finish(acc, os, x, y, b);
}
