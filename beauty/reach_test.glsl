// Whether tile texel p (slot atlas coordinates at the tile resolution) can
// reach a face pixel: outside, nothing a face pixel reads depends on it.
uniform sampler2D Reach;

bool InReach(ivec2 p) { return texelFetch(Reach, p / SLOT_REACH_CELL, 0).r > 0.5; }
