// PictureGrid: the grid samples, then per row the samples changed against the
// previous grid ("Prev").
uniform sampler2D Prev;

void main()
{
	ivec2 t = ivec2(gl_FragCoord.xy);
	if (t.x < kGridCols) {
		o = GridSample(t.x, t.y);
		return;
	}
	o = vec4(ChangedInRow(Prev, t.y), 0.0, 0.0, 1.0);
}
