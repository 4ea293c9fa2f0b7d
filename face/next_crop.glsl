// The next crop (column 0) from the bounding box of the raw landmarks,
// aligned with the eye line, led by the box's motion and moved behind the
// dead band; column 4 gets the speed, opacity and the box's centre.
void NextCrop(int b, bool isNew, float speed, float opacity)
{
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
	col[4] = vec4(speed, opacity, centre);
	vec2 velocity = (!isNew && prev[4].z != 0.0 && prev[5].w < 0.5) ? centre - prev[4].zw : vec2(0.0);
	float big = max(size.x, size.y);
	float fast = clamp(length(velocity) / max(big, 1.0) / 0.15, 0.0, 1.0);
	vec4 candidate = vec4(centre + (0.7 + 0.3 * fast) * velocity, big * (1.5 + 0.25 * fast), rot);
	col[0] = (isNew || prev[0].z <= 0.0 || prev[5].w > 0.5) ? candidate : DeadBandCrop(prev[0], candidate);
}
