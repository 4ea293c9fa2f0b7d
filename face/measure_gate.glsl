// The measure gate: one fragment that passes when this frame's faces need the
// mesh network: the picture changed (and, on a frame whose faces were still,
// some face's look at its last landmarks changed beyond camera noise), or a
// face on a still picture has not settled yet (measurement_hold.glsl). Else
// it is discarded, and the GPU leaves the crop, mesh and fit passes out.
uniform sampler2D Dup;
uniform sampler2D FacePrev;
uniform sampler2D LmPrev;
uniform int Rows;
uniform int ChangeOnly;  // 1: pass exactly when the picture changed (for the counters)

// Largest change of a pattern value that camera noise explains: a mean of 16
// samples, whose grain of a few levels averages out to about one.
const float kLookChange = 4.0 / 255.0;

vec2 LandmarkPrev(int i, int b)
{
	return texelFetch(LmPrev, ivec2(i, b), 0).xy;
}

bool LookChanged(int b)
{
	float r = 0.07 * distance(LandmarkPrev(33, b), LandmarkPrev(263, b));
	for (int k = 0; k < 24; ++k) {
		float was = texelFetch(FacePrev, ivec2(FACE_PATTERN + k / 4, b), 0)[k % 4];
		if (was >= 0.0 && abs(PatternLuma(LandmarkPrev(kPatternPoints[k], b), r) - was) > kLookChange) return true;
	}
	return false;
}

void main()
{
	vec4 hist = texelFetch(Dup, ivec2(0, 0), 0);
	bool changed = !PictureRepeated(hist);
	if (ChangeOnly == 1) {
		if (!changed) discard;
		o = vec4(1.0);
		return;
	}
	bool needed = changed && StillGate == 0;
	for (int b = 0; b < Rows && !needed; ++b) {
		if (texelFetch(FacePrev, ivec2(FACE_STATE, b), 0).x < 0.5) continue;
		needed = Refining(hist, FacePrev, b) || (changed && LookChanged(b));
	}
	if (!needed) discard;
	o = vec4(1.0);
}
