// Beauty composite, vertex stage: per face slot, one quad for each cell of
// the slot's tile (CompositeSpan reach cells a side) on the picture where
// the composite can keep a pixel ("Cells" g), or every cell with AllCells 1;
// the cells of a tile share their corners exactly, so together they cover
// what one quad over the whole tile would. Nothing for an inactive slot or when this instance's borrowed face
// results belong to another picture.
uniform sampler2D LmT;
uniform sampler2D Cells;
uniform vec2 ImgSize;
uniform int CompositeSpan;
uniform int AllCells;

flat out int vB;
flat out float vOpen;

bool CellKept(int b, ivec2 cell)
{
    ivec2 first = ivec2(0, b * SLOT_REACH_RES) + cell * CompositeSpan;
    for (int j = 0; j < CompositeSpan; ++j)
        for (int i = 0; i < CompositeSpan; ++i)
            if (texelFetch(Cells, first + ivec2(i, j), 0).g > 0.5) return true;
    return false;
}

void main()
{
    int side = SLOT_REACH_RES / CompositeSpan;
    int b = gl_InstanceID / (side * side);
    int k = gl_InstanceID - b * side * side;
    ivec2 cell = ivec2(k % side, k / side);
    vB = b;
    vOpen = 0.0;
    if (!Active(b) || TwinOther() || (AllCells == 0 && !CellKept(b, cell))) {
        gl_Position = vec4(-9.0, -9.0, 0.0, 1.0);
        return;
    }
    vec2 corner = vec2(float(cell.x + gl_VertexID % 2), float(cell.y + gl_VertexID / 2)) / float(side);
    vec2 p = TileToImg(Tile(b), corner);
    gl_Position = vec4(2.0 * p.x / ImgSize.x - 1.0, 1.0 - 2.0 * p.y / ImgSize.y, 0.0, 1.0);
    vec2 lip = texelFetch(LmT, ivec2(13, b), 0).xy - texelFetch(LmT, ivec2(14, b), 0).xy;
    vec2 eyes = texelFetch(LmT, ivec2(33, b), 0).xy - texelFetch(LmT, ivec2(263, b), 0).xy;
    vOpen = length(lip) / max(length(eyes), 1.0);
}
