// Per grid row (one texel each): how many block means of "Cur" differ from
// "Ref" by more than "Thr" in any channel.
uniform sampler2D Cur;
uniform sampler2D Ref;
uniform float Thr;

void main()
{
	int y = int(gl_FragCoord.x);
	float n = 0.0;
	for (int x = 0; x < kGridCols; ++x) {
		vec4 d = abs(texelFetch(Cur, ivec2(x, y), 0) - texelFetch(Ref, ivec2(x, y), 0));
		if (max(max(d.x, d.y), max(d.z, d.w)) > Thr) n += 1.0;
	}
	o = vec4(n, 0.0, 0.0, 1.0);
}
