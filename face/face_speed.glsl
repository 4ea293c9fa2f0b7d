// Face speed: how far the stable points moved since the last smoothed
// landmarks, in eye distances per frame.
uniform sampler2D LmPrev;
uniform sampler2D FacePrev;
uniform int Stable[21];
layout(location = 1) out vec4 oSpeed;

float FaceSpeed(int b)
{
	vec4 flags = texelFetch(Track, ivec2(TRACK_FLAGS, b), 0);
	float eyeDistance = texelFetch(FacePrev, ivec2(FACE_EYES, b), 0).z;
	if (flags.x < 0.5 || flags.y > 0.5 || eyeDistance <= 1.0) return 0.0;
	float sum = 0.0;
	for (int k = 0; k < 21; ++k) {
		int i = Stable[k];
		sum += distance(RawLandmark(i, b).xy, texelFetch(LmPrev, ivec2(i, b), 0).xy);
	}
	return sum / 21.0 / eyeDistance;
}
