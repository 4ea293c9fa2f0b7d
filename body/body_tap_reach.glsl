// How far, in grid texels, one blur run over the body grid reads along its
// direction (body_blur.glsl's farthest tap lies at floor(2.5 sp + 0.5)), and
// a texel to spare. Reads the mask's info row itself, for programs whose
// stage has no BodyInfo.
int BodyTapReach(float sigma)
{
    vec4 roi = texelFetch(BodyM, ivec2(0, 144), 0);
    vec4 unit = texelFetch(BodyM, ivec2(1, 144), 0);
    if (!(unit.y > 0.5)) roi.z = 512.0;
    float sp = max(sigma * unit.z / (roi.z / 512.0), 0.5);
    return int(ceil(2.5 * sp)) + 1;
}
