// Pictures the benchmarks build their frames from.
#pragma once
#include <algorithm>
#include <cstring>

#include "host/picture.h"

// The photo scaled (nearest texel) to fill a width x height frame.
inline Picture ScaledToFill(const Picture& photo, int width, int height) {
    Picture frame;
    frame.Resize(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int sx = std::min(photo.width - 1, x * photo.width / width);
            const int sy = std::min(photo.height - 1, y * photo.height / height);
            std::memcpy(frame.Row(y) + 4 * x, photo.Row(sy) + 4 * sx, 4);
        }
    return frame;
}
