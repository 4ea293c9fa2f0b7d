// Per slot: the similarity (R, s, T) that best maps the canonical face onto
// this frame's raw landmarks (attachment 0, columns 0..3), and the face speed
// and presence (attachment 1, column 0).
uniform sampler2D Canon;
uniform vec3 CanonMean;
uniform float CanonVar;
uniform float PresenceThr;

void main()
{
	int t = int(gl_FragCoord.x);
	int b = int(gl_FragCoord.y);
	o = vec4(0.0);
	vec4 flags = texelFetch(Track, ivec2(TRACK_FLAGS, b), 0);
	float presence = Presence(b);
	oSpeed = t == 0 ? vec4(FaceSpeed(b), presence, 0.0, 1.0) : vec4(0.0);
	if (flags.x < 0.5 || presence < PresenceThr) return;

	vec3 mean = vec3(0.0);
	for (int i = 0; i < 468; ++i) mean += RawLandmark(i, b);
	mean /= 468.0;
	mat3 m = mat3(0.0);
	for (int i = 0; i < 468; ++i)
		m += outerProduct(RawLandmark(i, b) - mean, texelFetch(Canon, ivec2(i, 0), 0).xyz - CanonMean);

	// A collapsed point set has no rotation; a negative determinant means the
	// landmarks are a mirror image of a face.
	float n = sqrt(dot(m[0], m[0]) + dot(m[1], m[1]) + dot(m[2], m[2]));
	if (n < 1e-6 || determinant(m) < 1e-9 * n * n * n) return;
	mat3 r = m * (sqrt(3.0) / n);
	for (int k = 0; k < 20; ++k) r = PolarStep(r);
	float s = (dot(r[0], m[0]) + dot(r[1], m[1]) + dot(r[2], m[2])) / CanonVar;
	vec3 translation = mean - s * (r * CanonMean);

	mat3 rows = transpose(r);
	if (t == 0) o = vec4(rows[0], s);
	else if (t == 1) o = vec4(rows[1], translation.x);
	else if (t == 2) o = vec4(rows[2], translation.y);
	else o = vec4(translation.z, 1.0, 0.0, 0.0);
}
