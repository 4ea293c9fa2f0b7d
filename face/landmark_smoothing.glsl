// Per landmark and slot: the smoothed landmark. The measured shape is taken
// into the canonical frame with this frame's fit, low-passed there with a
// cut-off that rises with the shape's own speed, and placed back with the
// filtered head pose: head motion passes through the pose filter, while the
// jitter of the face shape is removed.
uniform sampler2D Speed;
uniform sampler2D PoseRaw;
uniform sampler2D PoseF;
uniform sampler2D LmPrev;
uniform sampler2D LmDPrev;
uniform sampler2D LmCPrev;
uniform sampler2D Dup;
uniform sampler2D FacePrev;
uniform float PresenceThr;
uniform float Fps;
uniform float Smoothing;
layout(location = 1) out vec4 oLmD;
layout(location = 2) out vec4 oLmRaw;
layout(location = 3) out vec4 oLmC;

// Gain of a one-pole low pass with cut-off fc (Hz) at the host frame rate.
float LowPassGain(float fc)
{
	return 1.0 / (1.0 + Fps / (2.0 * kPi * fc));
}

void main()
{
	int i = int(gl_FragCoord.x);
	int b = int(gl_FragCoord.y);
	o = vec4(0.0);
	oLmD = vec4(0.0);
	oLmRaw = vec4(0.0);
	oLmC = vec4(0.0);
	vec4 flags = texelFetch(Track, ivec2(TRACK_FLAGS, b), 0);
	if (flags.x < 0.5) return;
	bool isNew = flags.y > 0.5;
	vec4 lmPrev = texelFetch(LmPrev, ivec2(i, b), 0);
	vec4 dPrev = texelFetch(LmDPrev, ivec2(i, b), 0);
	vec4 cPrev = texelFetch(LmCPrev, ivec2(i, b), 0);
	bool filteredOk = PoseScale(PoseF, b) > 0.0;

	if (texelFetch(Speed, ivec2(0, b), 0).y < PresenceThr) {
		// Weak measurement: carry the last good shape with the predicted pose.
		if (isNew || lmPrev.w < 0.5) return;
		o = lmPrev;
		oLmD = dPrev;
		oLmC = cPrev;
		oLmRaw = vec4(lmPrev.xyz, 1.0);
		if (cPrev.w > 0.5 && filteredOk) {
			o = vec4(PosePlace(PoseF, b, cPrev.xyz), 1.0);
			oLmRaw = o;
		}
		return;
	}

	vec3 raw = RawLandmark(i, b);
	oLmRaw = vec4(raw, 1.0);
	bool repeat = HeldRepeat(Dup, FacePrev, b);
	if (!isNew && lmPrev.w > 0.5 && cPrev.w > 0.5 && (Held() || repeat)) {
		o = lmPrev;
		oLmD = dPrev;
		oLmC = cPrev;
		if (Held() && HeldMoving() && !repeat && filteredOk) {
			o = vec4(PosePlace(PoseF, b, cPrev.xyz), 1.0);
			oLmRaw = o;
		}
		return;
	}

	float fitScale = PoseScale(PoseRaw, b);
	if (texelFetch(PoseRaw, ivec2(POSE_RAW_DEPTH, b), 0).y < 0.5 || fitScale <= 0.0 || !filteredOk) {
		o = vec4(raw, 1.0);
		return;
	}

	vec3 shape = transpose(PoseRotation(PoseRaw, b)) * (raw - PoseTranslation(PoseRaw, b)) / fitScale;
	vec3 smoothed = shape;
	vec3 change = vec3(0.0);
	if (!isNew && cPrev.w > 0.5 && Smoothing > 0.0) {
		vec3 step = shape - cPrev.xyz;
		change = dPrev.xyz + LowPassGain(2.0) * (step - dPrev.xyz);
		float speed = length(change) * Fps;
		float cutoff = (0.6 + 4.0 * speed) / max(Smoothing, 0.05);
		smoothed = cPrev.xyz + LowPassGain(cutoff) * step;
	}
	oLmD = vec4(change, 0.0);
	oLmC = vec4(smoothed, 1.0);
	o = vec4(PosePlace(PoseF, b, smoothed), 1.0);
}
