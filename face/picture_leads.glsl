// The leads table: this picture's grid and its changes against the caller's
// previous table ("Prev"), then per other instance k (column kGridCols + 1 + k)
// the largest channel difference of the row against that instance's grid and
// the number of clearly differing samples. Absent instances read as differing.
uniform sampler2D Prev;
uniform sampler2D Lead0;
uniform sampler2D Lead1;
uniform sampler2D Lead2;
uniform sampler2D Lead3;
uniform sampler2D Lead4;
uniform sampler2D Lead5;
uniform sampler2D Lead6;
uniform sampler2D Lead7;
uniform int N;

const float kClearDifference = 24.0 / 255.0;

vec4 LeadTexel(int k, ivec2 p)
{
	if (k == 0) return texelFetch(Lead0, p, 0);
	if (k == 1) return texelFetch(Lead1, p, 0);
	if (k == 2) return texelFetch(Lead2, p, 0);
	if (k == 3) return texelFetch(Lead3, p, 0);
	if (k == 4) return texelFetch(Lead4, p, 0);
	if (k == 5) return texelFetch(Lead5, p, 0);
	if (k == 6) return texelFetch(Lead6, p, 0);
	return texelFetch(Lead7, p, 0);
}

void main()
{
	ivec2 t = ivec2(gl_FragCoord.xy);
	if (t.x < kGridCols) {
		o = GridSample(t.x, t.y);
		return;
	}
	if (t.x == kGridCols) {
		o = vec4(ChangedInRow(Prev, t.y), 0.0, 0.0, 1.0);
		return;
	}
	int k = t.x - kGridCols - 1;
	if (k >= N) {
		o = vec4(1.0, float(kGridCols), 0.0, 1.0);
		return;
	}
	float largest = 0.0, clear = 0.0;
	for (int x = 0; x < kGridCols; ++x) {
		float d = LargestChannel(GridSample(x, t.y) - LeadTexel(k, ivec2(x, t.y)));
		largest = max(largest, d);
		if (d > kClearDifference) clear += 1.0;
	}
	o = vec4(largest, clear, 0.0, 1.0);
}
