// Destination pixels and face tiles, for the passes that work on cells of
// the destination viewport "Vp". Follows the slot and picture preludes.
uniform vec4 Vp;

// The picture point of destination pixel pg (from the viewport's corner), as
// the composite's fragments take theirs.
vec2 ImgPoint(vec2 pg)
{
    vec2 q = pg / Vp.zw * ImgSize;
    return vec2(q.x, ImgSize.y - q.y);
}

// The tile coordinates the destination rectangle [c0, c1] covers on a face's
// tile: the mapping is affine, so the corners bound the whole rectangle.
void TileRange(vec4 tile, vec2 c0, vec2 c1, out vec2 tMin, out vec2 tMax)
{
    vec2 t0 = ImgToTile(tile, ImgPoint(c0)), t1 = ImgToTile(tile, ImgPoint(vec2(c1.x, c0.y)));
    vec2 t2 = ImgToTile(tile, ImgPoint(vec2(c0.x, c1.y))), t3 = ImgToTile(tile, ImgPoint(c1));
    tMin = min(min(t0, t1), min(t2, t3));
    tMax = max(max(t0, t1), max(t2, t3));
}
