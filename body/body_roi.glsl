// The view the person segmentation sees: the whole visible picture in the
// person's upright frame, widened to the network's 256 : 144.
uniform sampler2D Box;     // content box (x0, y0, x1, y1) in picture pixels
uniform int HeadWay;       // the picture's up direction in quarter turns

vec4 RoiFromBox(out float rot, out float shortSide)
{
    vec4 cb = texelFetch(Box, ivec2(0, 0), 0);
    vec2 c = (cb.xy + cb.zw) * 0.5;
    vec2 sz = max(cb.zw - cb.xy, vec2(1.0));
    rot = -float(HeadWay) * 1.5707963;
    vec2 s = (HeadWay == 1 || HeadWay == 3) ? sz.yx : sz;
    float rw = max(s.x, s.y * 256.0 / 144.0);
    shortSide = min(sz.x, sz.y);
    return vec4(c, rw, rw * 144.0 / 256.0);
}

// Picture point of view point uv (0..1, y down).
vec2 RoiToImg(vec4 roi, float rot, vec2 uv) { return roi.xy + Rot(rot) * ((uv - 0.5) * roi.zw); }
