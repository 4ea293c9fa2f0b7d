// Whole separable block in one pass: the depthwise result of every input slice
// is recomputed here and fed straight into the 1 x 1 product.
vec4 Separable(int k, int os, int x, int y, int b)
{
	vec4 acc = vec4(Zero);
	for (int is = 0; is < Sin; ++is) {
		vec4 d = DepthwiseBias(is) + DepthwiseTaps(k, is, x, y, b);
		acc += M(Base2 + (os * Sin + is) * 4) * d;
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
	vec4 acc = Wt(Bias2 + os);
	acc += Separable(K, os, x, y, b);
	o = Finish(acc, os, x, y, b);
}
