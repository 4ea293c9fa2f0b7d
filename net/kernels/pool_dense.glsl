// Second half of a global average pool (Src holds the row sums) followed by
// one dense step, or two with Mid hidden channels (squeeze and excite).
void main()
{
	ivec2 p = ivec2(gl_FragCoord.xy);
	int os = p.x;
	int b = p.y;
	if (Off(b)) {
		o = vec4(0.0);
		return;
	}
	int slices = min(Sin, 32);
	float norm = 1.0 / float(InH * Cols);
	vec4 m[32];
	for (int is = 0; is < slices; ++is) {
		vec4 sum = vec4(Zero);
		for (int y = 0; y < InH; ++y)
			sum += SrcAt(ivec2(is, b * InH + y));
		m[is] = sum * norm;
	}
	if (Mid == 0) {
		vec4 acc = Wt(Bias + os);
		int wb = Base + os * Sin * 4;
		for (int is = 0; is < slices; ++is)
			acc += M(wb + 4 * is) * m[is];
		o = Act(acc, os);
		return;
	}
	int sm = (Mid + 3) / 4;
	vec4 acc = Wt(Bias2 + os);
	for (int ms = 0; ms < sm; ++ms) {
		vec4 h = Wt(Bias + ms);
		int wb = Base + ms * Sin * 4;
		for (int is = 0; is < slices; ++is)
			h += M(wb + 4 * is) * m[is];
		h = ActN(h, ActT, ms);
		acc += M(Base2 + (os * sm + ms) * 4) * h;
	}
	o = ActN(acc, Act2T, os);
}
