// Rotations as 3 x 3 matrices (GLSL stores columns: m[column][row]) and as
// rotation vectors (unit axis times angle in radians).

// Rodrigues' formula.
mat3 RotationExp(vec3 w)
{
	float angle = length(w);
	if (angle < 1e-9) return mat3(1.0);
	vec3 k = w / angle;
	mat3 K = mat3(0.0, k.z, -k.y, -k.z, 0.0, k.x, k.y, -k.x, 0.0);
	return mat3(1.0) + sin(angle) * K + (1.0 - cos(angle)) * (K * K);
}

// The rotation vector of a rotation matrix. The angle comes from both the
// trace (cosine) and the antisymmetric part (twice the sine): acos alone
// loses most digits of the small angles that frame-to-frame motion has.
vec3 RotationLog(mat3 m)
{
	vec3 v = vec3(m[1][2] - m[2][1], m[2][0] - m[0][2], m[0][1] - m[1][0]);
	float c = clamp((m[0][0] + m[1][1] + m[2][2] - 1.0) * 0.5, -1.0, 1.0);
	float twiceSine = length(v);
	float angle = atan(0.5 * twiceSine, c);
	if (angle < 1e-6 || twiceSine < 1e-20) return 0.5 * v;
	return v * (angle / twiceSine);
}

// One step of the iteration that converges to the polar (nearest rotation) factor.
mat3 PolarStep(mat3 r)
{
	return 0.5 * (r + transpose(inverse(r)));
}
