// Pictures for the tests: straight RGBA floats in 0..1, row 0 at the top,
// read from and written to PNG files, and moved to and from GL textures.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<float> rgba;  // width * height * 4, row 0 at the top

    float* At(int x, int y) { return &rgba[4 * (size_t(y) * width + x)]; }
    const float* At(int x, int y) const { return &rgba[4 * (size_t(y) * width + x)]; }
};

bool LoadPng(const std::string& path, Picture& picture);
bool SavePng(const std::string& path, const Picture& picture);
// An RGBA8 texture with the usual GL bottom-left origin, filtered linearly.
uint32_t UploadPicture(const Picture& picture);
// Reads an RGBA8 (or float) colour texture back into a picture.
Picture ReadPicture(uint32_t texture, int width, int height);
// Pictures side by side, for looking at results.
Picture SideBySide(const Picture& left, const Picture& right);
// A part of a picture, enlarged by a whole factor (nearest pixel).
Picture Crop(const Picture& picture, int x, int y, int width, int height, int scale = 1);
// The picture as 8-bit values, as a host framebuffer holds it.
std::vector<unsigned char> ToBytes(const Picture& picture);
