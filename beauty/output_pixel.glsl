// The host picture's pixel for this destination fragment: the texel itself
// when the viewport has the picture's size, else a filtered sample.
uniform vec4 Vp;
uniform int Exact;

vec4 OutputPixel(vec2 pg)
{
    if (Exact == 1) return texelFetch(Host, ivec2(pg), 0);
    // kept at texel centres inside the picture: a padded host texture holds anything beyond it
    return texture(Host, clamp(pg / Vp.zw, 0.5 / ImgSize, 1.0 - 0.5 / ImgSize) * MaxUV);
}
