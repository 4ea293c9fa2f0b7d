// Face region raster, fragment stage: the canonical texture coordinate, near
// and region of the face point seen here, and its motion since the last frame.
uniform float Region;

in vec2 vUV;
in float vNear;
in vec3 vOut;

layout(location = 0) out vec4 ras0;
layout(location = 1) out vec4 ras1;

void main()
{
    ras0 = vec4(vUV, vNear, Region);
    ras1 = vec4(vOut, 1.0);
}
