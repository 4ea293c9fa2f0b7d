// Phone photos stored sideways come out upright: the EXIF orientation of a
// JPEG is applied when the picture is read.
#include <gtest/gtest.h>

#include <cstdio>  // before jpeglib.h, which uses FILE
#include <jpeglib.h>
#include <unistd.h>

#include <string>

#include "host/picture_file.h"

namespace {

// An APP1 payload holding only the orientation tag, in either byte order.
std::string ExifWithOrientation(int orientation, bool bigEndian) {
    auto u16 = [&](unsigned v) {
        return bigEndian ? std::string{char(v >> 8), char(v)} : std::string{char(v), char(v >> 8)};
    };
    auto u32 = [&](unsigned v) { return bigEndian ? u16(v >> 16) + u16(v & 0xFFFF) : u16(v & 0xFFFF) + u16(v >> 16); };
    std::string tiff = bigEndian ? std::string("MM\0*", 4) : std::string("II*\0", 4);
    tiff += u32(8) + u16(2);                                    // one directory of two entries
    tiff += u16(0x010F) + u16(2) + u32(4) + std::string("Cam\0", 4);  // camera make, before it
    tiff += u16(0x0112) + u16(3) + u32(1) + u16(orientation) + u16(0);
    tiff += u32(0);
    return std::string("Exif\0\0", 6) + tiff;
}

// 64 x 32, one colour per quarter: red, green / blue, white.
void WriteQuartersJpeg(const std::string& path, const std::string& exif) {
    const int width = 64, height = 32;
    std::vector<unsigned char> rgb(width * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool right = x >= width / 2, bottom = y >= height / 2;
            unsigned char* p = &rgb[(y * width + x) * 3];
            p[0] = right == bottom ? 255 : 0;
            p[1] = right ? 255 : 0;
            p[2] = bottom ? 255 : 0;
        }
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = width;
    info.image_height = height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    if (!exif.empty())
        jpeg_write_marker(&info, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(exif.data()), unsigned(exif.size()));
    for (int y = 0; y < height; ++y) {
        JSAMPROW row = &rgb[y * width * 3];
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(file);
}

// The colour of a quarter's centre, as one letter: R, G, B or W.
char QuarterColour(const Picture& picture, bool right, bool bottom) {
    const uint8_t* p = picture.Row(bottom ? picture.height * 3 / 4 : picture.height / 4) +
                       4 * (right ? picture.width * 3 / 4 : picture.width / 4);
    const bool r = p[0] > 128, g = p[1] > 128, b = p[2] > 128;
    if (r && g && b) return 'W';
    if (r && !g && !b) return 'R';
    if (!r && g && !b) return 'G';
    if (!r && !g && b) return 'B';
    return '?';
}

TEST(ExifOrientation, EveryOrientationComesOutUpright) {
    // Stored picture: R G / B W. Seen as intended, top-left, top-right,
    // bottom-left, bottom-right, and the seen size.
    const struct {
        int orientation;
        const char* quarters;
        int width, height;
    } cases[] = {
        {0, "RGBW", 64, 32},  // no EXIF at all
        {1, "RGBW", 64, 32}, {2, "GRWB", 64, 32}, {3, "WBGR", 64, 32}, {4, "BWRG", 64, 32},
        {5, "RBGW", 32, 64}, {6, "BRWG", 32, 64}, {7, "WGBR", 32, 64}, {8, "GWRB", 32, 64},
    };
    const std::string path = "/tmp/velvora_exif_" + std::to_string(getpid()) + ".jpg";
    for (bool bigEndian : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE("orientation " + std::to_string(c.orientation) + (bigEndian ? ", big-endian" : ""));
            WriteQuartersJpeg(path, c.orientation == 0 ? std::string() : ExifWithOrientation(c.orientation, bigEndian));
            Picture picture;
            std::string error;
            ASSERT_TRUE(ReadPicture(path, &picture, &error)) << error;
            EXPECT_EQ(picture.width, c.width);
            EXPECT_EQ(picture.height, c.height);
            const std::string seen = {QuarterColour(picture, false, false), QuarterColour(picture, true, false),
                                      QuarterColour(picture, false, true), QuarterColour(picture, true, true)};
            EXPECT_EQ(seen, c.quarters);
        }
    }
    // A damaged EXIF block (cut short, directory pointing outside) leaves the picture as stored.
    for (const std::string& damaged : {ExifWithOrientation(6, false).substr(0, 20),
                                       std::string("Exif\0\0II*\0\xff\xff\xff\x7f", 14)}) {
        WriteQuartersJpeg(path, damaged);
        Picture picture;
        std::string error;
        ASSERT_TRUE(ReadPicture(path, &picture, &error)) << error;
        EXPECT_EQ(picture.width, 64);
        EXPECT_EQ(QuarterColour(picture, false, false), 'R');
    }
    std::remove(path.c_str());
}

}  // namespace
