// Per slot: the steady head pose. A constant-velocity filter over this
// frame's fit ("PoseRaw") and the previous filtered pose ("Prev") whose gains
// grow with the surprise of the measurement, so that a still head rests and a
// moving one is followed without lag. It also carries the pose across frames
// without a measurement.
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
		PredictPose(prev, rPrev, tPrev, lsPrev, steps, rawOk);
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

	UpdatePose(prev, rPrev, tPrev, lsPrev, steps, rFit, tFit, fitScale, lsFit);
	o = col[t];
}
