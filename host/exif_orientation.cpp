/*
 * Finds the orientation in an EXIF block and rearranges a picture by it. ExifOrientation walks the
 * first directory of the TIFF block through a bounds-checked reader, and falls back to 1 when
 * something does not fit. Upright works backwards, asking for each output pixel where the stored
 * picture keeps it.
 */
#include "host/exif_orientation.h"

#include <cstring>

namespace {

constexpr uint16_t kOrientationTag = 0x0112;
constexpr uint16_t kTypeShort = 3;

// Reads the TIFF block's numbers in its own byte order; every read is bounded.
class TiffReader {
public:
    TiffReader(const uint8_t* data, size_t size, bool bigEndian) : data_(data), size_(size), bigEndian_(bigEndian) {}
    bool U16(size_t at, uint16_t* value) const {
        // Subtracting instead of testing at + 2 keeps a huge offset from wrapping past the check.
        // In a block of 10 bytes, 8 passes and 9 fails.
        if (at > size_ || size_ - at < 2) return false;
        *value = bigEndian_ ? uint16_t(data_[at] << 8 | data_[at + 1]) : uint16_t(data_[at + 1] << 8 | data_[at]);
        return true;
    }
    bool U32(size_t at, uint32_t* value) const {
        uint16_t high = 0, low = 0;
        // The half at the lower address is the high one only in big-endian data. Bytes 00 00 00 08
        // there, or 08 00 00 00 in little-endian, both give 8.
        if (!U16(at, bigEndian_ ? &high : &low) || !U16(at + 2, bigEndian_ ? &low : &high)) return false;
        *value = uint32_t(high) << 16 | low;
        return true;
    }

private:
    const uint8_t* data_;
    size_t size_;
    bool bigEndian_;
};

}  // namespace

int ExifOrientation(const uint8_t* payload, size_t size) {
    // 14 bytes are the 6-byte prefix plus the 8-byte TIFF header, so both memcmp calls below stay
    // inside the payload.
    if (payload == nullptr || size < 14 || std::memcmp(payload, "Exif\0\0", 6) != 0) return 1;
    const uint8_t* tiff = payload + 6;
    const size_t tiffSize = size - 6;
    bool bigEndian;
    if (std::memcmp(tiff, "II*\0", 4) == 0) bigEndian = false;
    else if (std::memcmp(tiff, "MM\0*", 4) == 0) bigEndian = true;
    else return 1;
    const TiffReader reader(tiff, tiffSize, bigEndian);
    uint32_t directory = 0;
    uint16_t entries = 0;
    if (!reader.U32(4, &directory) || !reader.U16(directory, &entries)) return 1;
    for (uint32_t i = 0; i < entries; ++i) {
        // Offsets count from the TIFF header, not the payload. Entries of 12 bytes follow a 2-byte
        // count: with the directory at 8, they start at 10, 22, 34.
        const size_t entry = size_t(directory) + 2 + size_t(i) * 12;
        uint16_t tag = 0, type = 0, value = 0;
        uint32_t count = 0;
        // A single short sits in the first two bytes of the 4-byte value field in either byte
        // order, so a 16-bit read at 8 is enough.
        if (!reader.U16(entry, &tag) || !reader.U16(entry + 2, &type) || !reader.U32(entry + 4, &count) ||
            !reader.U16(entry + 8, &value))
            return 1;
        if (tag != kOrientationTag) continue;
        return type == kTypeShort && count == 1 && value >= 1 && value <= 8 ? value : 1;
    }
    return 1;
}

Picture Upright(const Picture& stored, int orientation) {
    if (orientation < 2 || orientation > 8) return stored;
    const int w = stored.width, h = stored.height;
    const bool turned = orientation >= 5;  // the sides swap
    Picture upright;
    upright.Resize(turned ? h : w, turned ? w : h);
    for (int y = 0; y < upright.height; ++y) {
        uint8_t* row = upright.Row(y);
        for (int x = 0; x < upright.width; ++x) {
            // Where the stored picture keeps the pixel seen at (x, y).
            int sx = x, sy = y;
            switch (orientation) {
                case 2: sx = w - 1 - x; break;                   // mirrored left to right
                case 3: sx = w - 1 - x; sy = h - 1 - y; break;   // upside down
                case 4: sy = h - 1 - y; break;                   // mirrored top to bottom
                case 5: sx = y; sy = x; break;                   // transposed
                // A stored 4x3 picture becomes 3x4. Output (0, 0) reads stored (0, 2), the bottom
                // left corner, and output (2, 0) reads stored (0, 0).
                case 6: sx = y; sy = h - 1 - x; break;           // to be turned a quarter clockwise
                case 7: sx = w - 1 - y; sy = h - 1 - x; break;   // transversed
                case 8: sx = w - 1 - y; sy = x; break;           // to be turned a quarter anticlockwise
            }
            std::memcpy(row + 4 * x, stored.Row(sy) + 4 * sx, 4);
        }
    }
    return upright;
}
