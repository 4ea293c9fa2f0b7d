// Transposed 2 x 2 convolution with stride 2 to one output channel: every
// output texel takes one input texel, with the weights of its parity.
void main()
{
	ivec2 p = ivec2(gl_FragCoord.xy);
	int x = p.x;
	int b = p.y / OutH;
	int y = p.y - b * OutH;
	if (Off(b)) {
		o = vec4(0.0);
		return;
	}
	int sx = x / 2;
	int sy = y / 2;
	int wb = Base + ((y - 2 * sy) * 2 + (x - 2 * sx)) * Sin * 4;
	vec4 acc = Wt(Bias);
	ivec2 q = ivec2(sx, b * InH + sy);
	for (int is = 0; is < Sin; ++is)
		acc += M(wb + 4 * is) * SrcAt(q + ivec2(is * InW, 0));
	o = Act(acc, 0);
}
