// Per slot: the face table row of this frame. Decides whether the face goes
// on measured, coasts on its predicted pose or ends (and why), moves the next
// crop with the face behind a dead band so that a still face keeps exactly
// the same network input, checks that the mesh still sits on the same face,
// fades the effect in and out and rates how far the mesh may be trusted.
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

void main()
{
	int t = int(gl_FragCoord.x);
	int b = int(gl_FragCoord.y);
	o = vec4(0.0);
	vec4 flags = texelFetch(Track, ivec2(TRACK_FLAGS, b), 0);
	if (flags.x < 0.5) return;
	for (int k = 0; k < 14; ++k) {
		prev[k] = texelFetch(FacePrev, ivec2(k, b), 0);
		col[k] = vec4(0.0);
	}
	float fps = max(Fps, 10.0);
	bool isNew = flags.y > 0.5;
	bool onBefore = prev[1].x > 0.5;
	bool fresh = isNew || !onBefore;
	vec4 speed = texelFetch(Speed, ivec2(0, b), 0);
	float presence = speed.y;
	bool good = presence >= PresenceThr;
	bool repeat = HeldRepeat(Dup, FacePrev, b);
	bool pictureRepeated = PictureRepeated(texelFetch(Dup, ivec2(0, 0), 0));

	float s = PoseScale(Pose, b);
	bool poseOk = texelFetch(Pose, ivec2(POSE_STATE, b), 0).y > 0.5 && s > 0.0;
	float angle = poseOk ? atan(texelFetch(Pose, ivec2(POSE_ROW1, b), 0).x, texelFetch(Pose, ivec2(POSE_ROW0, b), 0).x) : 0.0;
	vec2 tile = PosePlace(Pose, b, CanonTile).xy;
	vec2 eyes = PosePlace(Pose, b, CanonEyes).xy;
	float faceHeight = s * CanonFaceH;
	vec2 move = tile - prev[2].xy;
	float turnBy = WrapAngle(angle - prev[2].w);

	if ((repeat || Held()) && !isNew && onBefore) {
		for (int k = 0; k < 14; ++k) col[k] = prev[k];
		col[1].z += 1.0;
		col[5] = vec4(repeat ? (Settled(prev[5].x) ? kSettledState : 1.0) : 0.0, prev[5].y, 1.0, prev[5].w);
		if (!repeat && HeldMoving() && poseOk) {
			col[2] = vec4(tile, 2.5 * faceHeight, angle);
			col[3] = vec4(eyes, s * CanonEye, angle);
			if (prev[0].z > 0.0) col[0] = vec4(prev[0].xy + move, prev[0].z, prev[0].w + turnBy);
			col[4].zw += move;
		}
		if (prev[1].y >= PresenceThr) col[4].y = min(1.0, prev[4].y + 8.0 / fps);
		else if (prev[5].w > kCoast) col[4].y = max(0.0, prev[4].y - 6.0 / fps);
		col[6].x = TrustStep(prev[6].x, prev[6].w, fps);
		o = col[t];
		return;
	}

	// Nothing was measured on a held frame and "Track" still holds the last
	// selection: a slot that has ended since stays off.
	if (Held() && !isNew && !onBefore) return;

	float turn = poseOk ? texelFetch(Pose, ivec2(POSE_ROW2, b), 0).x : 0.0;
	float pattern[24];
	MeasurePattern(b, turn, pattern);
	float ncc = fresh ? 1.0 : Correlation(pattern);
	float innovation = texelFetch(Pose, ivec2(POSE_STATE, b), 0).w;
	bool trusted = prev[6].x > 0.8;
	bool jumped = ncc < JumpThr &&
	              (prev[5].z < JumpThr + 0.15 || ncc < -0.2 || (trusted && innovation > 20.0 && innovation < 98.0));
	// A weak face whose appearance has broken (a cut, black frames, a hand
	// over it) ends at once instead of coasting on its predicted pose, which
	// would paint it where it no longer is.
	if (!good && !fresh && (ncc < JumpThr || Flattened(pattern))) jumped = true;
	if (jumped) good = false;

	if (!good) {
		float reason = 0.0;
		if (isNew) reason = 1.0;
		else if (!onBefore) reason = 2.0;
		else if (jumped) reason = 3.0;
		else if (prev[4].y <= 0.0) reason = 4.0;
		else if (!poseOk) reason = 5.0;
		float weak = prev[5].w + 1.0;
		if (reason == 0.0 && weak > kMaxWeak) reason = 6.0;
		float margin = 0.15 * faceHeight;
		if (reason == 0.0 && (any(lessThan(tile, vec2(-margin))) || any(greaterThan(tile, ImgSize + margin))))
			reason = 7.0;
		float opacity = weak <= kCoast ? prev[4].y : prev[4].y - 6.0 / fps;
		if (reason == 0.0 && opacity <= 0.0) reason = 8.0;
		if (reason > 0.0) {
			if (t == 1) o = vec4(0.0, presence, reason == 3.0 ? 100.0 * ncc + turn : 0.0, reason);
			return;
		}
		// Coast on the predicted pose; the crop widens to find the face again.
		col[0] = prev[0];
		if (prev[0].z > 0.0)
			col[0] = vec4(prev[0].xy + move, min(1.12 * prev[0].z, 0.9 * 2.5 * faceHeight), prev[0].w + turnBy);
		col[1] = vec4(1.0, presence, flags.z + 1.0, 0.0);
		col[2] = vec4(tile, 2.5 * faceHeight, angle);
		col[3] = vec4(eyes, s * CanonEye, angle);
		col[4] = vec4(prev[4].x, opacity, prev[4].zw + move);
		// A weak face is not refined further on a still picture.
		col[5] = vec4(pictureRepeated ? kSettledState : 0.0, 99.0, ncc, weak);
		col[6] = vec4(TrustStep(prev[6].x, 0.0, fps), turn, prev[6].z, 0.0);
		for (int k = 7; k < 14; ++k) col[k] = prev[k];
		o = col[t];
		return;
	}

	col[5] = vec4(0.0, innovation, ncc, 0.0);
	if (t == 5 && pictureRepeated) {
		// Measured again on a still picture: settled once the smoothed
		// landmarks have caught up with the measured ones.
		float unit = max(distance(LandmarkAt(LmRaw, 33, b).xy, LandmarkAt(LmRaw, 263, b).xy), 1.0);
		float apart = 0.0;
		for (int i = 0; i < 468; ++i) apart += distance(LandmarkAt(Lm, i, b).xy, LandmarkAt(LmRaw, i, b).xy);
		col[5].x = apart / (468.0 * unit) < kSettleTolerance ? kSettledState : kRefiningState;
	}
	if (t == 6) {
		float inside = 0.0;
		for (int i = 0; i < 468; ++i) {
			vec2 p = LandmarkAt(LmRaw, i, b).xy;
			if (all(greaterThanEqual(p, vec2(0.0))) && all(lessThanEqual(p, ImgSize))) inside += 1.0;
		}
		inside /= 468.0;
		float target = smoothstep(0.80, 0.95, presence) * (1.0 - smoothstep(0.74, 0.90, abs(turn))) *
		               smoothstep(0.80, 0.97, inside) * smoothstep(0.40, 0.70, ncc);
		// A face looking at the camera is trusted at once; a profile earns it.
		float trust = fresh ? target * (1.0 - smoothstep(0.5, 0.7, abs(turn))) : TrustStep(prev[6].x, target, fps);
		col[6] = vec4(trust, turn, inside, target);
	}
	for (int k = 0; k < 24; ++k) col[8 + k / 4][k % 4] = pattern[k];
	float opacity = fresh ? 8.0 / fps : min(1.0, prev[4].y + 8.0 / fps);

	if (t == 0 || t == 4) {
		// Bounding box of the raw landmarks, aligned with the eye line.
		vec2 e0 = LandmarkAt(LmRaw, 33, b).xy, e1 = LandmarkAt(LmRaw, 263, b).xy;
		float rot = atan(e1.y - e0.y, e1.x - e0.x);
		vec2 lo = vec2(1e30), hi = vec2(-1e30);
		for (int i = 0; i < 468; ++i) {
			vec2 q = Rot(LandmarkAt(LmRaw, i, b).xy, -rot);
			lo = min(lo, q);
			hi = max(hi, q);
		}
		vec2 centre = Rot(0.5 * (lo + hi), rot);
		vec2 size = hi - lo;
		col[4] = vec4(speed.x, opacity, centre);
		vec2 velocity = (!isNew && prev[4].z != 0.0 && prev[5].w < 0.5) ? centre - prev[4].zw : vec2(0.0);
		float big = max(size.x, size.y);
		float fast = clamp(length(velocity) / max(big, 1.0) / 0.15, 0.0, 1.0);
		vec4 candidate = vec4(centre + (0.7 + 0.3 * fast) * velocity, big * (1.5 + 0.25 * fast), rot);
		col[0] = (isNew || prev[0].z <= 0.0 || prev[5].w > 0.5) ? candidate : DeadBandCrop(prev[0], candidate);
	}
	col[1] = vec4(1.0, presence, flags.z + 1.0, isNew ? 1.0 : 0.0);
	if (poseOk) {
		col[2] = vec4(tile, 2.5 * faceHeight, angle);
		col[3] = vec4(eyes, s * CanonEye, angle);
	} else {
		vec2 e0 = LandmarkAt(Lm, 33, b).xy, e1 = LandmarkAt(Lm, 263, b).xy;
		float eyeAngle = atan(e1.y - e0.y, e1.x - e0.x);
		float unit = distance(e0, e1);
		vec2 chin = LandmarkAt(Lm, 152, b).xy;
		float height = distance(chin, LandmarkAt(Lm, 10, b).xy);
		col[2] = vec4(mix(LandmarkAt(Lm, 168, b).xy, chin, 0.55), 2.5 * max(height, 1.8 * unit), eyeAngle);
		col[3] = vec4(0.5 * (e0 + e1), unit, eyeAngle);
	}
	o = col[t];
}
