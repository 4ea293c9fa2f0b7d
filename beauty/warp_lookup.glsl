// The face-shape warp as the composite reads it: the tile point a face pixel
// takes its content from. Follows the slot and picture preludes.
uniform sampler2D WarpT;  // offset to the source point, alpha where drawn
uniform int UseWarp;      // 1 while any shape control is on

// ts for the pixel at tile point t and picture point p of slot b; warped is
// true when the pixel reads from elsewhere.
vec2 WarpSource(int b, vec4 tile, vec2 t, vec2 p, out bool warped)
{
    warped = false;
    if (UseWarp == 0) return t;
    vec4 w = texture(WarpT, AtlasUV(b, t, float(textureSize(WarpT, 0).x)));
    if (w.a <= 0.01 || dot(w.xy, w.xy) <= 1e-12) return t;
    // Dividing by alpha undoes the filtering against undrawn texels at the
    // edge of the drawn area.
    vec2 offset = w.xy / w.a;
    // Towards the picture edge the change fades over a band wider than the
    // displacement itself, so no pixel is taken from beyond the picture and
    // the fade shows no kink.
    float dpx = length(offset) * tile.z;
    float e = min(min(p.x, p.y), min(ImgSize.x - p.x, ImgSize.y - p.y));
    float fe = smoothstep(0.0, max(16.0, 2.5 * dpx), e);
    warped = fe > 0.0;
    return t + fe * offset;
}
