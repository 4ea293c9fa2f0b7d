// Face region raster, vertex stage: places every mesh vertex of face slot b
// (the instance) in the slot's band of the atlas, at its tile position. In
// warp mode the vertex moves by the face-shape field instead, and learns where
// its content lay before (follows the field piece, which defines Disp).
layout(location = 0) in vec4 aV;    // kind (0 landmark, 1 ring, 2 mouth centre), landmark, ring factor, near
layout(location = 1) in vec2 aUV;   // canonical texture coordinate
layout(location = 2) in vec3 aC;    // canonical position, cm

uniform sampler2D LmT;
uniform sampler2D LmPrevT;
uniform sampler2D FacePrevT;
uniform float Res;
uniform int WarpMode;
uniform sampler2D PoseT;  // head pose: rows of the rotation, scale in r0.w
uniform vec3 CEyeC;       // canonical eye centre, cm
uniform float CUnit;      // canonical eye distance, cm

out vec2 vUV;
out float vNear;
out vec3 vOut;

vec3 LandmarkAt(sampler2D table, int i, int b) { return texelFetch(table, ivec2(i, b), 0).xyz; }

vec3 VertexPos(sampler2D table, int b)
{
    int kind = int(aV.x + 0.5);
    int j = int(aV.y + 0.5);
    if (kind == 2) return 0.5 * (LandmarkAt(table, 13, b) + LandmarkAt(table, 14, b));
    vec3 p = LandmarkAt(table, j, b);
    if (kind == 1) {
        // The ring keeps at least 0.3 eye distances on the far side of a turned
        // head, where the outline lies close to the nose tip on screen.
        vec2 d = p.xy - LandmarkAt(table, 1, b).xy;
        float len = length(d);
        float eye = length(LandmarkAt(table, 263, b).xy - LandmarkAt(table, 33, b).xy);
        float w = max(len * (aV.z - 1.0), 0.3 * eye);
        if (len > 0.001) p.xy += d / len * w;
    }
    return p;
}

void main()
{
    int b = gl_InstanceID;
    vUV = aUV;
    vNear = aV.w;
    vOut = vec3(0.0);
    if (!Active(b)) {
        gl_Position = vec4(-9.0, -9.0, 0.0, 1.0);
        gl_ClipDistance[0] = -1.0;
        gl_ClipDistance[1] = -1.0;
        return;
    }
    vec4 tile = Tile(b);
    vec3 P = VertexPos(LmT, b);
    vec2 t = ImgToTile(tile, P.xy);

    if (WarpMode == 0) {
        vec2 tp = ImgToTile(texelFetch(FacePrevT, ivec2(FACE_TILE, b), 0), VertexPos(LmPrevT, b).xy);
        bool valid = texelFetch(FacePrevT, ivec2(FACE_STATE, b), 0).x > 0.5 && texelFetch(FaceT, ivec2(FACE_STATE, b), 0).w < 0.5;
        vOut = vec3(tp - t, valid ? 1.0 : 0.0);
    } else {
        // The field lives in the plane of the canonical face and reaches the
        // picture through the head pose, fading with the face's opacity and
        // mesh trust. The ring stays put, so the warp ends across it.
        vec4 r0 = texelFetch(PoseT, ivec2(0, b), 0);
        vec4 r1 = texelFetch(PoseT, ivec2(1, b), 0);
        float op = texelFetch(FaceT, ivec2(4, b), 0).y * Geo(b);
        vec2 dImg = vec2(0.0);
        bool ring = aV.x > 0.5 && aV.x < 1.5;
        if (r0.w > 0.0 && !ring) {
            vec2 qc = (aC.xy - CEyeC.xy) / CUnit;
            vec3 d3 = vec3(Disp(qc) * CUnit, 0.0);
            dImg = r0.w * vec2(dot(r0.xyz, d3), dot(r1.xyz, d3)) * op;
        }
        vec2 td = ImgToTile(tile, P.xy + dImg);
        vOut = vec3(t - td, 1.0);
        t = td;
    }

    // The ring lies behind the face, so where both cover a pixel the face wins.
    float z = clamp(P.z / max(tile.z, 1e-3), -0.45, 0.45);
    if (aV.x > 0.5 && aV.x < 1.5) z += 0.5;
    gl_Position = vec4(2.0 * t.x - 1.0, 2.0 * (float(b) + t.y) / float(B) - 1.0, z, 1.0);
    // No triangle spills into the band of the slot above or below.
    gl_ClipDistance[0] = t.y;
    gl_ClipDistance[1] = 1.0 - t.y;
}
