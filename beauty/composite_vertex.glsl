// Beauty composite, vertex stage, after the preludes, the cell-grid piece,
// the body-info piece and the destination-tile piece. With Points 1: per face
// slot, one point sprite for each CellSide-pixel cell of the destination
// viewport (vertex gl_VertexID, slot after slot so later faces still draw over
// earlier ones) where the composite can keep a pixel of that face: the cell
// lies on the face's tile over a tile cell marked in "Cells" g. The fragment
// stage itself discards every pixel it does not keep, so a cell drawn for
// nothing costs time only. With Points 0: one quad over each slot's whole tile
// (instance gl_InstanceID). Nothing for an inactive slot or when this
// instance's borrowed face results belong to another picture.
uniform sampler2D LmT;
uniform sampler2D Cells;
uniform int CellSide;

uniform sampler2D SkinT;

flat out int vB;
flat out float vOpen;
flat out vec4 vTile;
flat out vec4 vFace;
flat out vec4 vSkin[4];

// Whether the composite may keep a pixel of slot b in destination cell `cell`.
bool CellKept(int b, ivec2 cell)
{
    vec2 c0 = vec2(cell) * float(CellSide);
    vec2 tMin, tMax;
    TileRange(Tile(b), c0, min(c0 + float(CellSide), Vp.zw), tMin, tMax);
    tMin -= 1e-4;
    tMax += 1e-4;
    if (any(lessThan(tMax, vec2(0.0))) || any(greaterThan(tMin, vec2(1.0)))) return false;
    ivec2 lo = clamp(ivec2(floor(tMin * float(SLOT_REACH_RES))), ivec2(0), ivec2(SLOT_REACH_RES - 1));
    ivec2 hi = clamp(ivec2(floor(tMax * float(SLOT_REACH_RES))), ivec2(0), ivec2(SLOT_REACH_RES - 1));
    if ((hi.x - lo.x + 1) * (hi.y - lo.y + 1) > 256) return true;  // a tiny face: not worth the scan
    for (int y = lo.y; y <= hi.y; ++y)
        for (int x = lo.x; x <= hi.x; ++x)
            if (texelFetch(Cells, ivec2(x, b * SLOT_REACH_RES + y), 0).g > 0.5) return true;
    return false;
}

void main()
{
    PassBodyInfo();
    ivec2 grid = ivec2(ceil(Vp.zw / float(CellSide)));
    int index = CellIndex();
    int b = Points == 1 ? index / (grid.x * grid.y) : index;
    int k = index - b * grid.x * grid.y;
    ivec2 cell = ivec2(k % grid.x, k / grid.x);
    vB = b;
    vOpen = 0.0;
    vTile = Tile(b);
    vec4 motion = texelFetch(FaceT, ivec2(FACE_MOTION, b), 0);
    vFace = vec4(motion.x, motion.y, Geo(b), texelFetch(FaceT, ivec2(FACE_EYES, b), 0).z);
    for (int k = 0; k < 4; ++k) vSkin[k] = texelFetch(SkinT, ivec2(k, b), 0);
    gl_PointSize = float(CellSide);
    if (!Active(b) || TwinOther() || (Points == 1 && !CellKept(b, cell))) {
        gl_Position = vec4(-9.0, -9.0, 0.0, 1.0);
        return;
    }
    if (Points == 1) {
        // A cell the viewport's edge cuts has its square moved inside; the
        // caller's scissor keeps the square in the viewport.
        vec2 side = vec2(float(CellSide));
        vec2 centre = min((vec2(cell) + 0.5) * side, max(Vp.zw - 0.5 * side, 0.5 * Vp.zw));
        gl_Position = vec4(centre / Vp.zw * 2.0 - 1.0, 0.0, 1.0);
    } else {
        vec2 p = TileToImg(Tile(b), CellCorner());
        gl_Position = vec4(2.0 * p.x / ImgSize.x - 1.0, 1.0 - 2.0 * p.y / ImgSize.y, 0.0, 1.0);
    }
    vec2 lip = texelFetch(LmT, ivec2(13, b), 0).xy - texelFetch(LmT, ivec2(14, b), 0).xy;
    vec2 eyes = texelFetch(LmT, ivec2(33, b), 0).xy - texelFetch(LmT, ivec2(263, b), 0).xy;
    vOpen = length(lip) / max(length(eyes), 1.0);
}
