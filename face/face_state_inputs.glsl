// The face-state pass's inputs, its rows (previous and new) and the helpers
// its steps share; face_state.glsl's main puts the steps together.
uniform sampler2D Speed;
uniform sampler2D Lm;
uniform sampler2D LmRaw;
uniform sampler2D FacePrev;
uniform sampler2D Pose;
uniform sampler2D Dup;
uniform float PresenceThr;
uniform float Fps;
uniform vec3 CanonTile;
uniform vec3 CanonEyes;
uniform float CanonEye;
uniform float CanonFaceH;
uniform float SigCX[24];
uniform float DeadBand;
uniform float JumpThr;

const float kCoast = 3.0;
const float kMaxWeak = 12.0;
// Mean distance of the smoothed landmarks from the measured ones, in eye
// distances, below which a face measured again on a still picture has settled.
const float kSettleTolerance = 0.001;

vec4 prev[14];
vec4 col[14];

float WrapAngle(float a)
{
	return a - 2.0 * kPi * floor((a + kPi) / (2.0 * kPi));
}

// What of x lies beyond the tolerance, keeping its sign.
float Excess(float x, float tol)
{
	return abs(x) <= tol ? 0.0 : x * (1.0 - tol / abs(x));
}

// Trust falls at 8 per second and rises at 4 per second.
float TrustStep(float trust, float target, float fps)
{
	return target > trust ? min(target, trust + 4.0 / fps) : max(target, trust - 8.0 / fps);
}

vec3 LandmarkAt(sampler2D table, int i, int b)
{
	return texelFetch(table, ivec2(i, b), 0).xyz;
}

// Mean luma of 4 x 4 samples around each pattern point, -1 where the point is
// not seen: on the far side of a turned head or near the picture edge.
void MeasurePattern(int b, float turn, out float pattern[24])
{
	float r = 0.07 * distance(LandmarkAt(LmRaw, 33, b).xy, LandmarkAt(LmRaw, 263, b).xy);
	for (int k = 0; k < 24; ++k) {
		vec2 p = LandmarkAt(LmRaw, kPatternPoints[k], b).xy;
		bool farSide = abs(turn) > 0.45 && abs(SigCX[k]) > 1.0 && turn * SigCX[k] > 0.0;
		bool nearEdge = any(lessThan(p, vec2(2.0 * r))) || any(greaterThan(p, ImgSize - 2.0 * r));
		if (farSide || nearEdge) {
			pattern[k] = -1.0;
			continue;
		}
		pattern[k] = PatternLuma(p, r);
	}
}

// Over the points seen in both this pattern and the previous one: their
// count and the sums of squared deviations and of their products.
void PatternMoments(float pattern[24], out float n, out float aa, out float bb, out float ab)
{
	n = 0.0;
	float sumA = 0.0, sumB = 0.0;
	for (int k = 0; k < 24; ++k) {
		float a = prev[8 + k / 4][k % 4];
		if (a >= 0.0 && pattern[k] >= 0.0) {
			n += 1.0;
			sumA += a;
			sumB += pattern[k];
		}
	}
	aa = 0.0;
	bb = 0.0;
	ab = 0.0;
	if (n < 1.0) return;
	float meanA = sumA / n, meanB = sumB / n;
	for (int k = 0; k < 24; ++k) {
		float a = prev[8 + k / 4][k % 4];
		if (a >= 0.0 && pattern[k] >= 0.0) {
			float da = a - meanA, db = pattern[k] - meanB;
			aa += da * da;
			bb += db * db;
			ab += da * db;
		}
	}
}

const float kFlatLimit = 0.02 * 0.02;  // per point: a pattern with less spread is flat

// Normalised correlation with the previous pattern over the points seen in
// both; 1 when too few points are seen or either pattern is flat.
float Correlation(float pattern[24])
{
	float n, aa, bb, ab;
	PatternMoments(pattern, n, aa, bb, ab);
	if (n < 10.0 || aa < n * kFlatLimit || bb < n * kFlatLimit) return 1.0;
	return ab / sqrt(aa * bb);
}

// True when the pattern has lost the contrast the previous one had: the face
// went dark, or something even covers it.
bool Flattened(float pattern[24])
{
	float n, aa, bb, ab;
	PatternMoments(pattern, n, aa, bb, ab);
	return n >= 10.0 && aa >= n * kFlatLimit && bb < n * kFlatLimit;
}

// The next crop moves only by what exceeds a small dead band around the
// previous one, so that a still face keeps exactly the same crop.
vec4 DeadBandCrop(vec4 p, vec4 candidate)
{
	if (DeadBand <= 0.0) return candidate;
	vec2 d = candidate.xy - p.xy;
	float tol = 0.006 * p.z * DeadBand;
	float len = length(d);
	vec2 centre = len > tol ? p.xy + d * (1.0 - tol / len) : p.xy;
	float side = p.z * exp(Excess(log(candidate.z / p.z), 0.008 * DeadBand));
	float angle = p.w + Excess(WrapAngle(candidate.w - p.w), 0.006 * DeadBand);
	return vec4(centre, side, angle);
}

