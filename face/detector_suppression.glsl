// Greedy weighted suppression: fragment k repeats the selection up to its own
// index and writes the k-th kept face: "Sel0" = (score, cx, cy, size),
// "Sel1" = (right eye xy, left eye xy); score 0 when there is no k-th face.
uniform sampler2D Dec0;
uniform sampler2D Dec1;
uniform sampler2D Group;
uniform int NB;
uniform float Thr;
layout(location = 1) out vec4 o1;

const float kEdge = 0.56;
const float kOverlap = 0.3;
const float kBlend = 0.8;

// A box crossing the picture edge (a face cut in half) needs less.
float ThresholdOf(vec4 d)
{
	vec2 lo = d.yz - 0.5 * d.w;
	vec2 hi = d.yz + 0.5 * d.w;
	bool crosses = lo.x < 0.0 || lo.y < 0.0 || hi.x > ImgSize.x || hi.y > ImgSize.y;
	return crosses ? kEdge * Thr : Thr;
}

void main()
{
	int k = int(gl_FragCoord.x);
	vec3 picked[8];
	for (int m = 0; m <= k; ++m) {
		float bestScore = 0.0;
		vec4 top = vec4(0.0);
		for (int b = 0; b < NB; ++b) {
			for (int g = 0; g < 28; ++g) {
				if (texelFetch(Group, ivec2(g, b), 0).x <= max(bestScore, kEdge * Thr)) continue;
				for (int i = 0; i < 32; ++i) {
					vec4 d = texelFetch(Dec0, ivec2(32 * g + i, b), 0);
					if (d.x <= bestScore || d.x <= ThresholdOf(d)) continue;
					bool suppressed = false;
					for (int p = 0; p < m; ++p) {
						if (Overlap(d.yzw, picked[p]) > kOverlap) suppressed = true;
					}
					if (suppressed) continue;
					bestScore = d.x;
					top = d;
				}
			}
		}
		if (bestScore <= 0.0) {
			o = vec4(0.0);
			o1 = vec4(0.0);
			return;
		}
		vec4 sum0 = vec4(0.0);
		vec4 sum1 = vec4(0.0);
		float weight = 0.0;
		for (int b = 0; b < NB; ++b) {
			for (int g = 0; g < 28; ++g) {
				if (texelFetch(Group, ivec2(g, b), 0).x < kEdge * Thr * kBlend) continue;
				for (int i = 0; i < 32; ++i) {
					vec4 d = texelFetch(Dec0, ivec2(32 * g + i, b), 0);
					if (d.x < kBlend * ThresholdOf(d) || Overlap(d.yzw, top.yzw) < kOverlap) continue;
					sum0 += d.x * d;
					sum1 += d.x * texelFetch(Dec1, ivec2(32 * g + i, b), 0);
					weight += d.x;
				}
			}
		}
		vec4 kept0 = vec4(top.x, sum0.yzw / weight);
		picked[m] = kept0.yzw;
		if (m == k) {
			o = kept0;
			o1 = sum1 / weight;
		}
	}
}
