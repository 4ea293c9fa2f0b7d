// The face mesh network's outputs turned back into picture coordinates.
// Every reader checks "Track" (1, b).x before trusting a row.
uniform sampler2D MeshLm;
uniform sampler2D MeshFlag;
uniform sampler2D Track;

float MeshChannel(int k, int b)
{
	return texelFetch(MeshLm, ivec2(k / 4, b), 0)[k % 4];
}

// Landmark i of slot b: (x, y) in picture pixels, z depth in the same scale.
vec3 RawLandmark(int i, int b)
{
	vec3 l = vec3(MeshChannel(3 * i, b), MeshChannel(3 * i + 1, b), MeshChannel(3 * i + 2, b)) / 192.0;
	vec4 crop = texelFetch(Track, ivec2(TRACK_CROP, b), 0);
	return vec3(crop.xy + Rot((l.xy - 0.5) * crop.z, crop.w), l.z * crop.z);
}

float Presence(int b)
{
	return 1.0 / (1.0 + exp(-clamp(texelFetch(MeshFlag, ivec2(0, b), 0).x, -80.0, 80.0)));
}
