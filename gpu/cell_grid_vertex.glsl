// For vertex stages that draw a grid of cells with ScreenQuad::DrawCells: one
// point sprite a cell (Points 1, the cell is gl_VertexID) or one strip of two
// triangles a cell (Points 0, the cell is gl_InstanceID and gl_VertexID the
// corner). A rasteriser that shades whole blocks shades those along a strip's
// diagonal twice, a point's square once.
uniform int Points;

int CellIndex() { return Points == 1 ? gl_VertexID : gl_InstanceID; }

// Where in its cell this vertex stands, in cells from the cell's lower-left
// corner: the centre of a point sprite, a corner of a strip.
vec2 CellCorner() { return Points == 1 ? vec2(0.5) : vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1)); }
