// The face mesh input: row band b holds slot b's crop at 192 x 192, straight
// RGB in 0..1, the picture's edge pixels repeated beyond it.
uniform sampler2D Track;

void main()
{
	ivec2 px = ivec2(gl_FragCoord.xy);
	int b = px.y / 192;
	if (texelFetch(Track, ivec2(TRACK_FLAGS, b), 0).x < 0.5) {
		o = vec4(0.0);
		return;
	}
	vec2 local = (vec2(px.x, px.y - 192 * b) + 0.5) / 192.0;
	o = vec4(BoxCrop(texelFetch(Track, ivec2(TRACK_CROP, b), 0), local, 192.0, true), 0.0);
}
