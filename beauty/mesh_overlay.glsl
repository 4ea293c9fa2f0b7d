// The face mesh shown over the result: the smoothed skin tinted, the mask
// grid (at mask coordinates uv) drawn as lines and the ring around the mesh
// tinted.
vec3 MeshOverlay(vec3 res, vec2 uv, float inMesh, float smoothed, float near, float ring)
{
    vec2 gl = abs(fract(32.0 * uv) - 0.5);
    float line = (1.0 - smoothstep(0.0, 0.08, min(gl.x, gl.y))) * inMesh;
    res = mix(res, vec3(1.0, 0.3, 0.6), 0.35 * smoothed);
    res = mix(res, vec3(0.2, 1.0, 0.4), 0.6 * line);
    res = mix(res, vec3(0.2, 0.6, 1.0), 0.4 * near * ring);
    return res;
}
