// The person matte as alpha of every destination pixel: the filter's
// coefficients at the pixel's view point applied to the pixel's own colour,
// so the matte's edges follow the picture's at full resolution. Tracked faces
// are always inside; outside the view, and before a first mask, no person.
uniform sampler2D MatteAB;
uniform vec4 Vp;

out vec4 o;

void main()
{
    vec2 q = (gl_FragCoord.xy - Vp.xy) / Vp.zw * ImgSize;
    vec2 p = vec2(q.x, ImgSize.y - q.y);
    vec4 h = HostAt(p);
    float a = 0.0;
    vec2 uv = BodyUV(p);
    if (BodyValid() && all(greaterThanEqual(uv, vec2(0.0))) && all(lessThanEqual(uv, vec2(1.0)))) {
        vec4 ab = texture(MatteAB, uv);
        // The fit leaves background next to the person a little above 0 and
        // the person's own edge colours a little below 1: a contrast curve.
        a = smoothstep(0.15, 0.85, dot(ab.rgb, Straight(h)) + ab.a);
    }
    a = max(a, FaceCore(p));
    o = vec4(0.0, 0.0, 0.0, a * h.a);
}
