// The filtered pose from this frame's fit (rFit, tFit, fitScale) and the
// previous filtered pose: the constant-velocity prediction over steps frames
// corrected by gains that grow with the surprise; also the averaged motion a
// frame and the innovation of the fit. Writes every column.
void UpdatePose(vec4 prev[8], mat3 rPrev, vec3 tPrev, float lsPrev, float steps, mat3 rFit, vec3 tFit,
                float fitScale, float lsFit)
{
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
}
