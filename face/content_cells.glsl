// Per cell of a 32 x 32 grid: the bounding box of its visible samples.
void main()
{
	ivec2 cell = ivec2(gl_FragCoord.xy);
	vec2 cellSize = ImgSize / 32.0;
	vec4 box = vec4(1e9, 1e9, -1e9, -1e9);
	for (int v = 0; v < 12; ++v) {
		for (int u = 0; u < 12; ++u) {
			vec2 p = (vec2(cell) + (vec2(u, v) + 0.5) / 12.0) * cellSize;
			if (HostAt(p).a > 0.02) {
				box.xy = min(box.xy, p - cellSize / 24.0);
				box.zw = max(box.zw, p + cellSize / 24.0);
			}
		}
	}
	o = box;
}
