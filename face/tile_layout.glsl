// The detector tiles over the content box: tile 0 the whole content letterboxed
// to a square; with "Small" on, zoomed squares along the long axis and a grid
// of smaller squares (half-size for large pictures, third-size for HD
// pictures). Side 0 marks an empty tile.
uniform sampler2D Content;
uniform int HeadWay;
uniform int TileIdx;
uniform int Small;
uniform int Batched;
uniform int NumTiles;

int CountAlong(float extent, float side)
{
	return int(ceil((extent - side) / (0.75 * side) - 0.001)) + 1;
}

// Mirrors DetectorGridSide in detector_tiles.cpp.
float GridSide(float L, float S)
{
	float zoomed = L < 1.3 * S ? 0.6 * L : S;
	if (0.5 * zoomed >= 600.0) return 0.5 * zoomed;
	if (zoomed / 3.0 >= 240.0) return zoomed / 3.0;
	return 0.0;
}

vec4 TileSquare(int n)
{
	vec4 box = texelFetch(Content, ivec2(0, 0), 0);
	vec2 sz = max(box.zw - box.xy, vec2(1.0));
	vec2 centre = box.xy + 0.5 * sz;
	float L = max(sz.x, sz.y);
	float S = min(sz.x, sz.y);
	float rot = -float(HeadWay) * 1.5707963;
	if (n == 0) return vec4(centre, L, rot);
	if (Small == 0 || n < 0) return vec4(0.0);
	int k = n - 1;
	bool squarish = L < 1.3 * S;
	int m = squarish ? 3 : CountAlong(L, S);
	float s2 = GridSide(L, S);
	int nx = 0, ny = 0;
	if (s2 > 0.0) {
		nx = CountAlong(sz.x, s2);
		ny = CountAlong(sz.y, s2);
	}
	if (k < m) {
		if (squarish) {
			vec2 offset = k == 0 ? vec2(-0.2, -0.1) : (k == 1 ? vec2(0.2, -0.1) : vec2(0.0, 0.2));
			return vec4(centre + offset * L, 0.6 * L, rot);
		}
		vec2 axis = sz.x >= sz.y ? vec2(1.0, 0.0) : vec2(0.0, 1.0);
		float f = m > 1 ? float(k) / float(m - 1) : 0.5;
		return vec4(centre + axis * (f - 0.5) * (L - S), S, rot);
	}
	k -= m;
	if (k >= nx * ny) return vec4(0.0);
	ivec2 g = ivec2(k % nx, k / nx);
	vec2 f = vec2(nx > 1 ? float(g.x) / float(nx - 1) : 0.5, ny > 1 ? float(g.y) / float(ny - 1) : 0.5);
	vec2 lo = box.xy + 0.5 * s2;
	vec2 hi = box.xy + sz - 0.5 * s2;
	return vec4(mix(lo, hi, f), s2, rot);
}

// The tile shown by detector row b: row 0 is always the whole picture when
// the detector is batched, the other rows continue from the tile start.
int DetTile(int b)
{
	if (Batched == 0) return TileIdx + b;
	if (b == 0) return 0;
	if (NumTiles <= 1) return -1;
	return 1 + (TileIdx + b - 1) % (NumTiles - 1);
}

vec4 DetectorTile(int b)
{
	return TileSquare(DetTile(b));
}
