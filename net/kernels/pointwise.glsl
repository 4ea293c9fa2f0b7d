// Second half of an unfused separable block: 1 x 1 over the depthwise result
// (which has the output's size), then residual and activation.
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
	int wb = Base2 + os * Sin * 4;
	ivec2 q = ivec2(x, b * OutH + y);
	for (int is = 0; is < Sin; ++is)
		acc += M(wb + 4 * is) * SrcAt(q + ivec2(is * OutW, 0));
	o = Finish(acc, os, x, y, b);
}
