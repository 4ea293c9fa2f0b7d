// A pose stored in the first columns of a per-slot table ("PoseRaw", "Pose"):
// t = 0, 1, 2 hold (row t of R, s / Tx / Ty), t = 3 starts with Tz. A pose
// maps a canonical point C (cm) to the picture: P = s * R * C + T.

mat3 PoseRotation(sampler2D table, int b)
{
	vec3 r0 = texelFetch(table, ivec2(POSE_ROW0, b), 0).xyz;
	vec3 r1 = texelFetch(table, ivec2(POSE_ROW1, b), 0).xyz;
	vec3 r2 = texelFetch(table, ivec2(POSE_ROW2, b), 0).xyz;
	return transpose(mat3(r0, r1, r2));
}

float PoseScale(sampler2D table, int b)
{
	return texelFetch(table, ivec2(POSE_ROW0, b), 0).w;
}

vec3 PoseTranslation(sampler2D table, int b)
{
	return vec3(texelFetch(table, ivec2(POSE_ROW1, b), 0).w, texelFetch(table, ivec2(POSE_ROW2, b), 0).w,
	            texelFetch(table, ivec2(POSE_DEPTH_VEL, b), 0).x);
}

vec3 PosePlace(sampler2D table, int b, vec3 canonical)
{
	return PoseScale(table, b) * (PoseRotation(table, b) * canonical) + PoseTranslation(table, b);
}
