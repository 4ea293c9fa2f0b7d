// The bounding box of the visible picture: the union of the cell boxes, the
// whole picture when nothing is visible.
uniform sampler2D Cells;

void main()
{
	vec4 box = vec4(1e9, 1e9, -1e9, -1e9);
	for (int j = 0; j < 32; ++j) {
		for (int i = 0; i < 32; ++i) {
			vec4 c = texelFetch(Cells, ivec2(i, j), 0);
			box.xy = min(box.xy, c.xy);
			box.zw = max(box.zw, c.zw);
		}
	}
	if (box.z <= box.x || box.w <= box.y) box = vec4(0.0, 0.0, ImgSize);
	o = vec4(clamp(box.xy, vec2(0.0), ImgSize), clamp(box.zw, vec2(0.0), ImgSize));
}
