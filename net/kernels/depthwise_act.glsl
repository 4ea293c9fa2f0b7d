// Depthwise convolution layer of its own, with residual and activation.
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
	vec4 acc = DepthwiseSum(s, x, y, b);
	o = Finish(acc, s, x, y, b);
}
