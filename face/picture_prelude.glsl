// Shared start of every face-AI fragment shader; the host picture sampling
// (gpu/host_picture.glsl) and the square crop samplers follow it.
in vec2 uv01;
layout(location = 0) out vec4 o;

const float kPi = 3.14159265358979;
