// Copies a picture texture texel for texel into the bound draw framebuffer
// with a framebuffer blit, which costs a fraction of a shader copy on a
// software rasteriser. Only where the blit writes exactly the bytes a shader
// copy (texelFetch, written as it is) would: texture and destination both
// 8-bit unsigned normalized RGBA with linear encoding, a single-sampled
// destination with one draw buffer. Answers false, having drawn nothing,
// everywhere else; the caller then draws its shader copy.
#pragma once
#include <cstdint>

// Texels (0, 0) .. (width, height) of the texture to the destination
// rectangle at (x, y) of the same size.
bool BlitTextureExactly(uint32_t texture, int32_t width, int32_t height, int32_t x, int32_t y);
