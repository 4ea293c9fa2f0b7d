// The sparse picture grid: kGridCols x kGridRows samples at the centres of the
// picture pixels nearest to evenly spaced grid points, compared sample by
// sample with another grid of the same layout.
const float kGridChange = 0.4 / 255.0;   // a sample changed when a channel moved more

vec4 GridSample(int x, int y)
{
	vec2 p = floor((vec2(x, y) + 0.5) / vec2(kGridCols, kGridRows) * ImgSize) + 0.5;
	return HostAt(p);
}

float LargestChannel(vec4 d)
{
	d = abs(d);
	return max(max(d.x, d.y), max(d.z, d.w));
}

// How many samples of row y differ from the same texels of another grid.
float ChangedInRow(sampler2D other, int y)
{
	float n = 0.0;
	for (int x = 0; x < kGridCols; ++x)
		if (LargestChannel(GridSample(x, y) - texelFetch(other, ivec2(x, y), 0)) > kGridChange) n += 1.0;
	return n;
}
