// The lips as the tracked landmarks draw them: signed distances in picture
// pixels from a picture point to the outer lip contour and to the inner one
// (the mouth opening), negative inside. The contours are the mesh's own edges,
// so the lipstick's edge follows the lips at the picture's scale, however
// large the face is against its tiles and the canonical masks.
uniform sampler2D LmT;

const int kOuterLip[20] = int[20](61, 146, 91, 181, 84, 17, 314, 405, 321, 375, 291, 409, 270, 269, 267, 0, 37, 39,
                                  40, 185);
const int kInnerLip[20] = int[20](78, 95, 88, 178, 87, 14, 317, 402, 318, 324, 308, 415, 310, 311, 312, 13, 82, 81,
                                  80, 191);

vec2 LipPoint(int b, int landmark) { return texelFetch(LmT, ivec2(landmark, b), 0).xy; }

// One contour: the distance to its nearest edge, negative when p lies inside.
float ContourDistance(int b, vec2 p, bool outer)
{
    float d = 1e9;
    bool inside = false;
    vec2 a = LipPoint(b, outer ? kOuterLip[19] : kInnerLip[19]);
    for (int k = 0; k < 20; ++k) {
        vec2 c = LipPoint(b, outer ? kOuterLip[k] : kInnerLip[k]);
        vec2 e = c - a;
        float s = clamp(dot(p - a, e) / max(dot(e, e), 1e-8), 0.0, 1.0);
        d = min(d, length(p - a - s * e));
        if ((a.y > p.y) != (c.y > p.y) && p.x < a.x + (p.y - a.y) * e.x / e.y) inside = !inside;
        a = c;
    }
    return inside ? -d : d;
}

// (outer, inner) signed distances of picture point p for face slot b.
vec2 LipOutline(int b, vec2 p) { return vec2(ContourDistance(b, p, true), ContourDistance(b, p, false)); }
