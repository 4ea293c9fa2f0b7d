// Input (possibly upsampled, times a per-channel scale) plus the residual.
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
	o = Finish(In(os, x, y, b), os, x, y, b);
}
