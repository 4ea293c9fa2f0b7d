// Float pictures for the beauty tests: straight RGBA in 0..1, row 0 at the top,
// read from and written to PNG files, and moved to and from GL textures.
#pragma once
#include <cstdint>
#include <random>
#include <string>
#include <vector>

struct FloatImage {
    int width = 0;
    int height = 0;
    std::vector<float> rgba;  // width * height * 4, row 0 at the top

    float* At(int x, int y) { return &rgba[4 * (size_t(y) * width + x)]; }
    const float* At(int x, int y) const { return &rgba[4 * (size_t(y) * width + x)]; }
};

bool LoadImage(const std::string& path, FloatImage& picture);
bool SaveImage(const std::string& path, const FloatImage& picture);
// An RGBA8 texture with the usual GL bottom-left origin, filtered linearly.
uint32_t UploadImage(const FloatImage& picture);
// Reads an RGBA8 (or float) colour texture back into a picture.
FloatImage ReadImage(uint32_t texture, int width, int height);
// Pictures side by side, for looking at results.
FloatImage ImagesSideBySide(const FloatImage& left, const FloatImage& right);
// A part of a picture, enlarged by a whole factor (nearest pixel).
FloatImage CropImage(const FloatImage& picture, int x, int y, int width, int height, int scale = 1);
// The picture with Gaussian noise of the given sigma added to each colour
// channel (alpha kept), clamped to 0..1.
FloatImage WithNoise(const FloatImage& photo, std::mt19937& random, float sigma);
// The picture as 8-bit values, as a host framebuffer holds it.
std::vector<unsigned char> ToBytes(const FloatImage& picture);
