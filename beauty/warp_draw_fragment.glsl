// Face-shape warp, fragment stage: for each tile pixel the offset, in tile
// units, to the point its picture content comes from; alpha marks it drawn.
in vec3 vOut;

out vec4 warp;

void main() { warp = vec4(vOut.xy, 0.0, 1.0); }
