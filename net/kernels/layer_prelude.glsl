// Shared head of every layer kernel. Activations are stored as four-channel
// slices side by side, batch items stacked vertically; weights come from the
// atlas by texel index. One fragment computes four output channels.

uniform sampler2D Atlas;   // unit 0
uniform sampler2D Src;     // unit 1
uniform sampler2D Res;     // unit 2
uniform sampler2D Gate;    // unit 3
uniform sampler2D Scale;   // unit 4
uniform sampler2D RScale;  // unit 5

// Every kernel is built for one layer, with the layer's figures as #defines
// (OutW, OutH, InW, InH, SrcW, SrcH, Sin, K, Stride, PadT, PadL, ActT, Act2T,
// Mid, Post, Up, Pool, UseRes, ResS, ResW, ResH, UseSc, UseRsc, Cols): its loops get constant bounds and unroll, and
// the branches meant for other layers fold away, where a software rasteriser
// would otherwise run both sides of each under a mask.
uniform int UseGate;
uniform int Base;    // where the layer's parameters start in the atlas: the
uniform int Bias;    // only figures left as uniforms, so that layers of the
uniform int Base2;   // same shape share one program
uniform int Bias2;
uniform int Alpha;
uniform vec2 AtlasScale;   // 1 / atlas width, 1 / atlas height
uniform vec2 SrcScale;     // 1 / width, 1 / height of the Src texture
uniform vec2 ResScale;     // ... of the Res texture
uniform vec2 ScScale;      // ... of the Scale texture
uniform vec2 RscScale;     // ... of the RScale texture
// 0.0, but out of the compiler's sight: sums start from it, so that 0.0 + x
// stays an addition (it turns -0.0 into +0.0) and is not folded to x now that
// the loops unroll; the outputs keep every bit they had with uniform bounds.
uniform float Zero;

layout(location = 0) out vec4 o;

bool Off(int b)
{
	return UseGate != 0 && texelFetch(Gate, ivec2(1, b), 0).x < 0.5;
}

// A nearest-filtered lookup at the texel's centre returns exactly the texel
// that texelFetch would, but a software rasteriser runs it markedly faster
// (no per-fetch bounds and level checks).
vec4 Wt(int i)
{
	return texture(Atlas, (vec2(i & 1023, i >> 10) + 0.5) * AtlasScale);
}

// Texel q of a layer texture of the given 1 / size, the same exact lookup at
// the texel's centre.
vec4 At(sampler2D map, vec2 scale, ivec2 q)
{
	return texture(map, (vec2(q) + 0.5) * scale);
}

vec4 SrcAt(ivec2 q)
{
	return At(Src, SrcScale, q);
}

vec4 ActN(vec4 x, int t, int os)
{
	if (t == ACT_RELU) return max(x, vec4(0.0));
	if (t == ACT_PRELU) return mix(x * Wt(Alpha + os), x, greaterThanEqual(x, vec4(0.0)));
	if (t == ACT_HARD_SWISH) return x * clamp(x + 3.0, 0.0, 6.0) * (1.0 / 6.0);
	if (t == ACT_SIGMOID) return 1.0 / (1.0 + exp(-x));
	return x;
}

vec4 Act(vec4 x, int os)
{
	return ActN(x, ActT, os);
}

vec4 Residual(int os, int x, int y, int b)
{
	if (UseRes == 0 || os >= ResS) return vec4(Zero);
	ivec2 q = ivec2(os * ResW, b * ResH);
	vec4 r;
	if (Pool == 0) {
		r = At(Res, ResScale, q + ivec2(x, y));
	} else {
		q += 2 * ivec2(x, y);
		r = max(max(At(Res, ResScale, q), At(Res, ResScale, q + ivec2(1, 0))),
		        max(At(Res, ResScale, q + ivec2(0, 1)), At(Res, ResScale, q + ivec2(1, 1))));
	}
	if (UseRsc != 0) r *= At(RScale, RscScale, ivec2(os, b));
	return r;
}

vec4 Finish(vec4 acc, int os, int x, int y, int b)
{
	vec4 r = Residual(os, x, y, b);
	return Post != 0 ? Act(acc, os) + r : Act(acc + r, os);
}

// Input slice is at (sx, sy) of the InW x InH map the kernel sees: the stored
// map itself, or its 2x bilinear enlargement with half-pixel centres.
vec4 In(int is, int sx, int sy, int b)
{
	vec4 v;
	if (Up == 0) {
		v = SrcAt(ivec2(is * InW + sx, b * InH + sy));
	} else {
		vec2 f = (vec2(sx, sy) + 0.5) * 0.5 - 0.5;
		vec2 f0 = floor(f);
		vec2 a = f - f0;
		ivec2 top = ivec2(SrcW - 1, SrcH - 1);
		ivec2 i0 = clamp(ivec2(f0), ivec2(0), top);
		ivec2 i1 = clamp(ivec2(f0) + 1, ivec2(0), top);
		ivec2 q = ivec2(is * SrcW, b * SrcH);
		vec4 v00 = SrcAt(q + ivec2(i0.x, i0.y));
		vec4 v10 = SrcAt(q + ivec2(i1.x, i0.y));
		vec4 v01 = SrcAt(q + ivec2(i0.x, i1.y));
		vec4 v11 = SrcAt(q + ivec2(i1.x, i1.y));
		v = mix(mix(v00, v10, a.x), mix(v01, v11, a.x), a.y);
	}
	if (UseSc != 0) v *= At(Scale, ScScale, ivec2(is, b));
	return v;
}

// Columns Wt(i) .. Wt(i + 3): input lane j of a slice feeds column j, so one
// product handles four input and four output channels.
mat4 M(int i)
{
	return mat4(Wt(i), Wt(i + 1), Wt(i + 2), Wt(i + 3));
}

#ifdef DepthwiseTerms
// The depthwise taps (Sin * K * K) and then biases (Sin) of a layer whose
// every fragment reads the same ones, as plain uniforms: the same values as
// in the atlas, at the cost of a load instead of a texture lookup.
uniform vec4 DepthwiseW[DepthwiseTerms];
#define DepthwiseWeight(s, t) DepthwiseW[(s) * K * K + (t)]
#define DepthwiseBias(s) DepthwiseW[Sin * K * K + (s)]
#else
#define DepthwiseWeight(s, t) Wt(Base + (s) * K * K + (t))
#define DepthwiseBias(s) Wt(Bias + (s))
#endif

// Depthwise k x k sum of slice s around output (x, y), read straight from Src.
// A tap outside the input reads a clamped texel with weight zero, so the loops
// have no branches and, with the layer's constant k, unroll.
vec4 DepthwiseTaps(int k, int s, int x, int y, int b)
{
	int y0 = y * Stride - PadT;
	int x0 = x * Stride - PadL;
	vec4 d = vec4(Zero);
	for (int ty = 0; ty < k; ++ty) {
		int sy = y0 + ty;
		float vy = (sy >= 0 && sy < InH) ? 1.0 : 0.0;
		int row = b * InH + clamp(sy, 0, InH - 1);
		for (int tx = 0; tx < k; ++tx) {
			int sx = x0 + tx;
			float v = (sx >= 0 && sx < InW) ? vy : 0.0;
			d += (v * DepthwiseWeight(s, ty * k + tx)) * SrcAt(ivec2(s * InW + clamp(sx, 0, InW - 1), row));
		}
	}
	return d;
}

// Bias plus the depthwise taps of slice s: the whole sum of a depthwise layer
// before any activation.
vec4 DepthwiseSum(int s, int x, int y, int b)
{
	vec4 acc = DepthwiseBias(s);
	acc += DepthwiseTaps(K, s, x, y, b);
	return acc;
}
