/*
 * Moves pictures between PNG files, float arrays and GL textures, and builds new pictures from
 * existing ones for tests to inspect. Pictures keep their top row first while GL keeps the bottom
 * row first, so upload and readback each turn the rows over and a round trip keeps the picture
 * upright. Values leave the float form by clamping to 0..1 and rounding to 8 bits. The texture
 * functions need a current GL context.
 */
#include "tests/support/float_image.h"

#include <png.h>

#include <algorithm>
#include <cmath>

#include "gpu/gl.h"
#include "host/texture_readback.h"

bool LoadImage(const std::string& path, FloatImage& picture) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    // The format is set between the two read calls: libpng then converts whatever the file holds
    // to 8-bit RGBA, and PNG_IMAGE_SIZE counts four bytes per pixel.
    image.format = PNG_FORMAT_RGBA;
    std::vector<unsigned char> bytes(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    // The caller's picture is written only from here on, so a failed load leaves it as it was.
    picture.width = int(image.width);
    picture.height = int(image.height);
    picture.rgba.resize(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) picture.rgba[i] = bytes[i] / 255.f;
    return true;
}

bool SaveImage(const std::string& path, const FloatImage& picture) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(picture.width);
    image.height = png_uint_32(picture.height);
    image.format = PNG_FORMAT_RGBA;
    std::vector<unsigned char> bytes(picture.rgba.size());
    // Clamping comes first because a float outside the byte range has no defined conversion. A
    // value of 0.5 becomes 127.5 and rounds to 128; 1.2 is stored as 255.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(std::lround(std::clamp(picture.rgba[i], 0.f, 1.f) * 255.f));
    return png_image_write_to_file(&image, path.c_str(), 0, bytes.data(), 0, nullptr) != 0;
}

// The caller owns the returned texture and has to delete it. The active unit's 2D binding ends at
// 0 and the unpack alignment stays at 1.
uint32_t UploadImage(const FloatImage& picture) {
    std::vector<unsigned char> bytes(picture.rgba.size());
    const size_t row = size_t(picture.width) * 4;
    for (int y = 0; y < picture.height; ++y) {
        // Texture row y comes from picture row height - 1 - y: with 480 rows, texture row 0 takes
        // picture row 479.
        const float* source = &picture.rgba[row * (picture.height - 1 - y)];
        for (size_t i = 0; i < row; ++i)
            bytes[row * y + i] = static_cast<unsigned char>(std::lround(std::clamp(source[i], 0.f, 1.f) * 255.f));
    }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, picture.width, picture.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 bytes.data());
    // Only level 0 exists, and GL's default minifying filter expects mipmaps, so without this the
    // texture would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

FloatImage ReadImage(uint32_t texture, int width, int height) {
    std::vector<float> rows(size_t(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    ReadTextureTexels(texture, width, height, rows.data());
    FloatImage picture;
    picture.width = width;
    picture.height = height;
    picture.rgba.resize(rows.size());
    const size_t row = size_t(width) * 4;
    for (int y = 0; y < height; ++y)
        std::copy_n(&rows[row * (height - 1 - y)], row, &picture.rgba[row * y]);
    return picture;
}

FloatImage ImagesSideBySide(const FloatImage& left, const FloatImage& right) {
    FloatImage both;
    both.width = left.width + right.width;
    both.height = std::max(left.height, right.height);
    // Starts as opaque white, which stays visible below the shorter picture.
    both.rgba.assign(size_t(both.width) * both.height * 4, 1.f);
    for (int y = 0; y < both.height; ++y) {
        for (int x = 0; x < both.width; ++x) {
            const bool isLeft = x < left.width;
            const FloatImage& source = isLeft ? left : right;
            const int sx = isLeft ? x : x - left.width;
            if (y < source.height) std::copy_n(source.At(sx, y), 4, both.At(x, y));
        }
    }
    return both;
}

// Coordinates outside the picture are clamped, so a crop past the border repeats the edge pixels.
// With scale 3, output columns 0 to 2 read column x and 3 to 5 read x + 1.
FloatImage CropImage(const FloatImage& picture, int x, int y, int width, int height, int scale) {
    FloatImage part;
    part.width = width * scale;
    part.height = height * scale;
    part.rgba.assign(size_t(part.width) * part.height * 4, 0.f);
    for (int j = 0; j < part.height; ++j) {
        for (int i = 0; i < part.width; ++i) {
            const int sx = std::clamp(x + i / scale, 0, picture.width - 1);
            const int sy = std::clamp(y + j / scale, 0, picture.height - 1);
            std::copy_n(picture.At(sx, sy), 4, part.At(i, j));
        }
    }
    return part;
}

std::vector<unsigned char> ToBytes(const FloatImage& picture) {
    std::vector<unsigned char> bytes(picture.rgba.size());
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(std::lround(std::clamp(picture.rgba[i], 0.f, 1.f) * 255.f));
    return bytes;
}

FloatImage WithNoise(const FloatImage& photo, std::mt19937& random, float sigma) {
    std::normal_distribution<float> noise(0.f, sigma);
    FloatImage noisy = photo;
    // Every fourth value is alpha and draws no noise. The caller's generator advances, so a second
    // call with it gives different noise.
    for (size_t i = 0; i < noisy.rgba.size(); ++i)
        if (i % 4 != 3) noisy.rgba[i] = std::clamp(noisy.rgba[i] + noise(random), 0.f, 1.f);
    return noisy;
}
