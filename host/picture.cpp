#include "host/picture.h"

#include <algorithm>
#include <cstring>

Picture SideBySide(const Picture& left, const Picture& right) {
    Picture both;
    both.Resize(left.width + right.width, std::max(left.height, right.height));
    for (int y = 0; y < both.height; ++y) {
        uint8_t* row = both.Row(y);
        if (y < left.height) std::memcpy(row, left.Row(y), static_cast<size_t>(left.width) * 4);
        if (y < right.height)
            std::memcpy(row + static_cast<size_t>(left.width) * 4, right.Row(y), static_cast<size_t>(right.width) * 4);
    }
    return both;
}
