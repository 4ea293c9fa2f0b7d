// First half of a global average pool: each row of a slice summed to one
// texel, optionally of the input plus a residual map of the same shape.
void main()
{
	ivec2 p = ivec2(gl_FragCoord.xy);
	int s = p.x;
	int b = p.y / InH;
	int y = p.y - b * InH;
	if (Off(b)) {
		o = vec4(0.0);
		return;
	}
	vec4 acc = vec4(Zero);
	ivec2 q = ivec2(s * InW, b * InH + y);
	for (int x = 0; x < InW; ++x)
		acc += SrcAt(q + ivec2(x, 0));
	if (UseRes != 0) {
		ivec2 r = ivec2(s * ResW, b * ResH + y);
		for (int x = 0; x < InW; ++x)
			acc += At(Res, ResScale, r + ivec2(x, 0));
	}
	o = acc;
}
