// The area of the tracked faces at picture point p, 0..1: for each active
// slot below Faces an ellipse from the forehead to below the chin, with a
// little of the neck.
uniform int Faces;

float FaceArea(vec2 p)
{
    float area = 0.0;
    for (int b = 0; b < Faces; ++b) {
        if (!Active(b)) continue;
        vec4 tl = Tile(b);
        float fh = tl.z / 2.5;
        if (fh <= 0.0) continue;
        vec2 d = Rot(-tl.w) * (p - tl.xy) / fh + vec2(0.0, 0.15);
        float r = length(d / vec2(0.62, 0.78));
        area = max(area, 1.0 - smoothstep(0.7, 1.0, r));
    }
    return area;
}

// Its core, where the face surely is: the tracker holds it there even where
// the segmentation is unsure (a hand before the face, a hood).
float FaceCore(vec2 p) { return smoothstep(0.5, 1.0, FaceArea(p)); }
