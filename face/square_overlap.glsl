// Intersection over union of two axis-aligned squares (cx, cy, side).
float Overlap(vec3 a, vec3 b)
{
	vec2 lo = max(a.xy - 0.5 * a.z, b.xy - 0.5 * b.z);
	vec2 hi = min(a.xy + 0.5 * a.z, b.xy + 0.5 * b.z);
	vec2 wh = max(hi - lo, vec2(0.0));
	float inter = wh.x * wh.y;
	float uni = a.z * a.z + b.z * b.z - inter;
	return uni > 0.0 ? inter / uni : 0.0;
}
