/*
 * Decodes a PNG file into packed 8-bit RGB through libpng's simplified API, leaving an empty image
 * on failure.
 */
#include "tests/support/png_image.h"

#include <png.h>

#include <cstdio>

bool ReadPng(const std::string& path, RgbImage* image) {
    *image = RgbImage();
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) return false;
    // Set before sizing and decoding, since both follow this format: grey or palette files also
    // come out as three bytes per pixel.
    png.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&png);
        return false;
    }
    image->width = static_cast<int32_t>(png.width);
    image->height = static_cast<int32_t>(png.height);
    image->rgb = std::move(pixels);
    return true;
}
