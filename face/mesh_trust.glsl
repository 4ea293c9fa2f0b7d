// How far the mesh may be trusted (trust, turn, landmarks inside the
// picture, the trust aimed at): a face seen well, from the front, inside the
// picture and still looking as before earns it.
vec4 MeshTrust(int b, float presence, float turn, float ncc, bool fresh, float fps)
{
	float inside = 0.0;
	for (int i = 0; i < 468; ++i) {
		vec2 p = LandmarkAt(LmRaw, i, b).xy;
		if (all(greaterThanEqual(p, vec2(0.0))) && all(lessThanEqual(p, ImgSize))) inside += 1.0;
	}
	inside /= 468.0;
	float target = smoothstep(0.80, 0.95, presence) * (1.0 - smoothstep(0.74, 0.90, abs(turn))) *
	               smoothstep(0.80, 0.97, inside) * smoothstep(0.40, 0.70, ncc);
	// A face looking at the camera is trusted at once; a profile earns it.
	float trust = fresh ? target * (1.0 - smoothstep(0.5, 0.7, abs(turn))) : TrustStep(prev[6].x, target, fps);
	return vec4(trust, turn, inside, target);
}
