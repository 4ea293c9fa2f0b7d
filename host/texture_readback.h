// Synchronous read-back of a colour texture as RGBA floats, for diagnostics and
// tests (the effect itself only reads back through fenced pixel-pack buffers).
#pragma once
#include <cstdint>

// Reads width x height texels of a framebuffer-attachable 2D texture, rows
// bottom-up as GL stores them, into rgba (width * height * 4 floats). A texture
// that cannot be attached leaves rgba as it was. Gives back the caller's read
// framebuffer binding.
void ReadTextureTexels(uint32_t texture, int width, int height, float* rgba);
