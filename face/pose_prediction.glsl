// The pose carried on without a measurement: a constant-velocity prediction
// from the previous filtered pose over steps frames; a weak face (no fit at
// all) slows down over a few frames. Writes every column.
void PredictPose(vec4 prev[8], mat3 rPrev, vec3 tPrev, float lsPrev, float steps, bool rawOk)
{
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
}
