// The body path around the face and on a face that fades, where the body mask
// reaches the picture point q: the body's result ob, its smoothed colour smB,
// smoothing weight bw and colour weight cwB; false (and the plain picture
// with zero weights) elsewhere.
bool BodyRing(vec2 q, float near, float faceW, vec3 px, vec3 od, vec3 lp, vec3 detail, out vec3 ob, out vec3 smB,
              out float bw, out float cwB)
{
    ob = px;
    smB = px;
    bw = 0.0;
    cwB = 0.0;
    bool hasB = false;
    vec3 g;
    if ((near < 0.999 || faceW < 0.999) && BodyNear(q, g) && BodyAt(g, od, lp, detail, smB, bw, cwB)) {
        hasB = true;
        ob = BodyApplyDn(px, od, smB, bw, cwB);
    } else {
        smB = px;
        bw = 0.0;
        cwB = 0.0;
    }
    return hasB;
}
