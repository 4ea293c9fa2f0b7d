// BlockMeans: per cell of a kGridCols x kGridRows grid over the picture, the
// mean of 8 x 8 evenly spaced host samples inside the cell.
void main()
{
	vec2 cell = vec2(ivec2(gl_FragCoord.xy));
	vec2 size = ImgSize / vec2(kGridCols, kGridRows);
	vec4 sum = vec4(0.0);
	for (int j = 0; j < 8; ++j)
		for (int i = 0; i < 8; ++i) sum += HostAt((cell + (vec2(i, j) + 0.5) / 8.0) * size);
	o = sum / 64.0;
}
