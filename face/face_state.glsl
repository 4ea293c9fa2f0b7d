// Per slot: the face table row of this frame. Decides whether the face goes
// on measured, coasts on its predicted pose or ends (and why), moves the next
// crop with the face behind a dead band so that a still face keeps exactly
// the same network input, checks that the mesh still sits on the same face,
// fades the effect in and out and rates how far the mesh may be trusted.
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
		HoldFace(repeat, poseOk, tile, eyes, faceHeight, s, angle, move, turnBy, fps);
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
		col[5].x = SettleState(b);
	}
	if (t == 6) col[6] = MeshTrust(b, presence, turn, ncc, fresh, fps);
	for (int k = 0; k < 24; ++k) col[8 + k / 4][k % 4] = pattern[k];
	float opacity = fresh ? 8.0 / fps : min(1.0, prev[4].y + 8.0 / fps);

	if (t == 0 || t == 4) NextCrop(b, isNew, speed.x, opacity);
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
