// Beauty composite, vertex stage: one quad per face slot (the instance) that
// covers the slot's tile on the picture; nothing for an inactive slot or when
// this instance's borrowed face results belong to another picture.
uniform sampler2D LmT;
uniform vec2 ImgSize;

flat out int vB;
flat out float vOpen;

void main()
{
    int b = gl_InstanceID;
    vB = b;
    vOpen = 0.0;
    if (!Active(b) || TwinOther()) {
        gl_Position = vec4(-9.0, -9.0, 0.0, 1.0);
        return;
    }
    vec2 corner = vec2(float(gl_VertexID % 2), float(gl_VertexID / 2));
    vec2 p = TileToImg(Tile(b), corner);
    gl_Position = vec4(2.0 * p.x / ImgSize.x - 1.0, 1.0 - 2.0 * p.y / ImgSize.y, 0.0, 1.0);
    vec2 lip = texelFetch(LmT, ivec2(13, b), 0).xy - texelFetch(LmT, ivec2(14, b), 0).xy;
    vec2 eyes = texelFetch(LmT, ivec2(33, b), 0).xy - texelFetch(LmT, ivec2(263, b), 0).xy;
    vOpen = length(lip) / max(length(eyes), 1.0);
}
