// First half of an unfused separable block: the bare depthwise convolution of
// slice s, no activation or residual.
void main()
{
	ivec2 p = ivec2(gl_FragCoord.xy);
	int s = p.x / OutW;
	int x = p.x - s * OutW;
	int b = p.y / OutH;
	int y = p.y - b * OutH;
	if (Off(b)) {
		o = vec4(0.0);
		return;
	}
	vec4 acc = Wt(Bias + s);
	int wb = Base + s * K * K;
	ivec2 q = ivec2(s * InW, b * InH);
	for (int ty = 0; ty < K; ++ty) {
		int sy = y * Stride - PadT + ty;
		if (sy < 0 || sy >= InH) continue;
		for (int tx = 0; tx < K; ++tx) {
			int sx = x * Stride - PadL + tx;
			if (sx < 0 || sx >= InW) continue;
			acc += Wt(wb + ty * K + tx) * texelFetch(Src, q + ivec2(sx, sy), 0);
		}
	}
	o = acc;
}
