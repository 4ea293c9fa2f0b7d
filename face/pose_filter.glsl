// Per slot: the steady head pose. A constant-velocity filter over this
// frame's fit ("PoseRaw") and the previous filtered pose ("Prev") whose gains
// grow with the surprise of the measurement, so that a still head rests and a
// moving one is followed without lag. It also carries the pose across frames
// without a measurement.
uniform sampler2D PoseRaw;
uniform sampler2D Prev;
uniform sampler2D Dup;
uniform sampler2D FacePrev;
uniform float A0;
uniform float B0;
uniform float Adapt;
uniform float Damp;
uniform float CanonEye;

vec4 col[8];

void WritePose(mat3 r, float logScale, vec3 translation)
{
	mat3 rows = transpose(r);
	col[0] = vec4(rows[0], exp(logScale));
	col[1] = vec4(rows[1], translation.x);
	col[2] = vec4(rows[2], translation.y);
	col[3].x = translation.z;
}

// Measurement gain from the surprise (percent of the eye distance or
// hundredths of a radian); x = position gain, y = velocity gain.
vec2 Gains(float surprise)
{
	float a = min(1.0, A0 + Adapt * 0.01 * surprise * surprise);
	float g = a < 1.0 ? B0 * (a / A0) * (a / A0) : 0.5;
	return vec2(a, g);
}

void main()
{
	int t = int(gl_FragCoord.x);
	int b = int(gl_FragCoord.y);
	o = vec4(0.0);
	vec4 flags = texelFetch(Track, ivec2(TRACK_FLAGS, b), 0);
	if (flags.x < 0.5) return;
	vec4 prev[8];
	for (int k = 0; k < 8; ++k) prev[k] = texelFetch(Prev, ivec2(k, b), 0);
	float fitScale = PoseScale(PoseRaw, b);
	bool rawOk = texelFetch(PoseRaw, ivec2(POSE_RAW_DEPTH, b), 0).y > 0.5 && fitScale > 0.0;
	bool prevOk = prev[5].y > 0.5 && flags.y < 0.5;
	if (!rawOk && !prevOk) return;
	bool repeat = HeldRepeat(Dup, FacePrev, b);

	if (prevOk && repeat) {
		// Count the repeats so that the next new picture is predicted across them.
		o = prev[t];
		if (t == 5) o.z += 1.0;
		return;
	}
	if (prevOk && Held() && !HeldMoving()) {
		o = prev[t];
		return;
	}

	mat3 rPrev = PoseRotation(Prev, b);
	vec3 tPrev = PoseTranslation(Prev, b);
	float lsPrev = prev[5].x;
	float steps = 1.0 + prev[5].z;
	for (int k = 0; k < 8; ++k) col[k] = vec4(0.0);

	if (prevOk && (Held() || !rawOk)) {
		// Constant-velocity prediction; a weak face slows down over a few frames.
		mat3 r = RotationExp(prev[7].xyz * steps) * rPrev;
		r = PolarStep(PolarStep(r));
		float ls = lsPrev + prev[6].w * steps;
		WritePose(r, ls, tPrev + prev[6].xyz * steps);
		col[3].yzw = prev[3].yzw;
		col[4] = prev[4];
		col[5] = vec4(ls, 1.0, 0.0, rawOk ? prev[5].w : 99.0);
		float slow = rawOk ? 1.0 : 0.8;
		col[6] = prev[6] * slow;
		col[7] = vec4(prev[7].xyz * slow, 1.0);
		o = col[t];
		return;
	}

	mat3 rFit = PoseRotation(PoseRaw, b);
	vec3 tFit = PoseTranslation(PoseRaw, b);
	float lsFit = log(fitScale);
	if (!prevOk) {
		WritePose(rFit, lsFit, tFit);
		col[5] = vec4(lsFit, 1.0, 0.0, 99.0);
		col[7].w = 1.0;
		o = col[t];
		return;
	}

	float unit = max(fitScale * CanonEye, 1.0);
	vec3 velocity = prev[3].yzw;
	vec3 omega = prev[4].xyz;
	float scaleVelocity = prev[4].w;

	vec3 tPredicted = tPrev + velocity * steps;
	vec3 residual = tFit - tPredicted;
	vec2 gain = Gains(length(residual.xy) / unit * 100.0);
	vec3 translation = tPredicted + gain.x * residual;
	velocity = Damp * velocity + gain.y * residual;

	float lsPredicted = lsPrev + scaleVelocity * steps;
	float scaleResidual = lsFit - lsPredicted;
	float ls = lsPredicted + gain.x * scaleResidual;
	scaleVelocity = Damp * scaleVelocity + gain.y * scaleResidual;

	mat3 rPredicted = RotationExp(omega * steps) * rPrev;
	vec3 turn = RotationLog(rFit * transpose(rPredicted));
	vec2 turnGain = Gains(length(turn) / 0.01);
	mat3 r = RotationExp(turnGain.x * turn) * rPredicted;
	r = PolarStep(PolarStep(r));
	omega = Damp * omega + turnGain.y * turn;

	// Averaged motion per frame, and how far the measurement was from the
	// constant-velocity prediction of the previous averages.
	vec4 moveStep = vec4((translation - tPrev) / steps, (ls - lsPrev) / steps);
	vec3 turnStep = RotationLog(r * transpose(rPrev)) / steps;
	bool averaged = prev[7].w > 0.5;
	float innovation = 99.0;
	if (averaged) {
		vec2 off = tFit.xy - (tPrev.xy + prev[6].xy * steps);
		mat3 rAveraged = RotationExp(prev[7].xyz * steps) * rPrev;
		innovation = max(length(off) / unit * 100.0,
		                 length(RotationLog(rFit * transpose(rAveraged))) / 0.01);
		moveStep = mix(prev[6], moveStep, 0.6);
		turnStep = mix(prev[7].xyz, turnStep, 0.6);
	}

	WritePose(r, ls, translation);
	col[3].yzw = velocity;
	col[4] = vec4(omega, scaleVelocity);
	col[5] = vec4(ls, 1.0, 0.0, innovation);
	col[6] = moveStep;
	col[7] = vec4(turnStep, 1.0);
	o = col[t];
}
