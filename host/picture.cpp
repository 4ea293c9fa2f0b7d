/*
 * Joins pictures into one wider picture and builds a three-panel view of a cut-out that way,
 * copying and blending raw RGBA rows.
 */
#include "host/picture.h"

#include <algorithm>
#include <cstring>

Picture SideBySide(const Picture& left, const Picture& right) {
    Picture both;
    // Resize zeroes the pixels, so rows below the shorter picture stay transparent black.
    both.Resize(left.width + right.width, std::max(left.height, right.height));
    for (int y = 0; y < both.height; ++y) {
        uint8_t* row = both.Row(y);
        if (y < left.height) std::memcpy(row, left.Row(y), static_cast<size_t>(left.width) * 4);
        if (y < right.height)
            std::memcpy(row + static_cast<size_t>(left.width) * 4, right.Row(y), static_cast<size_t>(right.width) * 4);
    }
    return both;
}

Picture MattePanels(const Picture& before, const Picture& after) {
    Picture over = after;
    Picture matte = after;
    for (int y = 0; y < after.height; ++y) {
        uint8_t* o = over.Row(y);
        uint8_t* m = matte.Row(y);
        for (int x = 0; x < after.width; ++x, o += 4, m += 4) {
            // 16-pixel squares of two greys, as picture editors show transparency.
            const unsigned board = ((x / 16 + y / 16) % 2) != 0 ? 102u : 153u;
            // Read before o[3] is made opaque; both the blend and the grey panel need it.
            const unsigned a = o[3];
            // Weighted mean, with 127 added to round to nearest: colour 200 at alpha 128 over 153
            // gives (25600 + 19431 + 127) / 255 = 177.
            for (int c = 0; c < 3; ++c) o[c] = static_cast<uint8_t>((o[c] * a + board * (255u - a) + 127u) / 255u);
            o[3] = 255;
            m[0] = m[1] = m[2] = static_cast<uint8_t>(a);
            m[3] = 255;
        }
    }
    return SideBySide(SideBySide(before, over), matte);
}
