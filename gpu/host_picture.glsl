// Sampling the host picture, shared by the face-AI and beauty programs.
// Picture points are pixels, origin top-left, y down.
uniform sampler2D Host;    // premultiplied
uniform vec2 MaxUV;        // used part of a possibly padded host texture
uniform vec2 ImgSize;

// The host picture at picture pixel p. Never reaches past the outermost texel
// centres, so a padded texture's unused area stays invisible.
vec4 HostAt(vec2 p)
{
    vec2 uv = vec2(p.x / ImgSize.x, 1.0 - p.y / ImgSize.y);
    uv = clamp(uv, 0.5 / ImgSize, 1.0 - 0.5 / ImgSize);
    return texture(Host, uv * MaxUV);
}

// Straight colour of a premultiplied texel.
vec3 Straight(vec4 p)
{
    return p.a > 1e-4 ? clamp(p.rgb / p.a, 0.0, 1.0) : vec3(0.0);
}
