// The largest score of each group of 32 anchors, so that the suppression can
// skip whole groups.
uniform sampler2D Dec0;

void main()
{
	int g = int(gl_FragCoord.x);
	int b = int(gl_FragCoord.y);
	float best = 0.0;
	for (int i = 0; i < 32; ++i) best = max(best, texelFetch(Dec0, ivec2(32 * g + i, b), 0).x);
	o = vec4(best, 0.0, 0.0, 0.0);
}
