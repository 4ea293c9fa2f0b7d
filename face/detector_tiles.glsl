// The detector input: row band b holds tile DetTile(b) at 128 x 128, RGB in
// -1..1; the picture's outside is black.
void main()
{
	ivec2 px = ivec2(gl_FragCoord.xy);
	int b = px.y / 128;
	vec4 tile = DetectorTile(b);
	if (tile.z <= 0.0) {
		o = vec4(0.0);
		return;
	}
	vec2 local = (vec2(px.x, px.y - 128 * b) + 0.5) / 128.0;
	o = vec4(2.0 * BoxCrop(tile, local, 128.0, false) - 1.0, 0.0);
}
