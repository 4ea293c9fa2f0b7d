// The head-pose filter's inputs and the helpers its two steps (prediction,
// measurement update) share; pose_filter.glsl's main chooses between them.
uniform sampler2D PoseRaw;
uniform sampler2D Prev;
uniform sampler2D Dup;
uniform sampler2D FacePrev;
uniform float A0;
uniform float B0;
uniform float Adapt;
uniform float Damp;
uniform float CanonEye;

vec4 col[8];

void WritePose(mat3 r, float logScale, vec3 translation)
{
	mat3 rows = transpose(r);
	col[0] = vec4(rows[0], exp(logScale));
	col[1] = vec4(rows[1], translation.x);
	col[2] = vec4(rows[2], translation.y);
	col[3].x = translation.z;
}

// Measurement gain from the surprise (percent of the eye distance or
// hundredths of a radian); x = position gain, y = velocity gain.
vec2 Gains(float surprise)
{
	float a = min(1.0, A0 + Adapt * 0.01 * surprise * surprise);
	float g = a < 1.0 ? B0 * (a / A0) * (a / A0) : 0.5;
	return vec2(a, g);
}

