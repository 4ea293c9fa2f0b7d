// A picture in host memory: 8-bit RGBA, straight alpha, top row first, as
// picture files and video decoders deliver it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    void Resize(int w, int h) {
        width = w;
        height = h;
        rgba.assign(static_cast<size_t>(w) * h * 4, 0);
    }
    bool Empty() const { return width < 1 || height < 1; }
    uint8_t* Row(int y) { return rgba.data() + static_cast<size_t>(y) * width * 4; }
    const uint8_t* Row(int y) const { return rgba.data() + static_cast<size_t>(y) * width * 4; }
};

// Left half `left`, right half `right`, side by side; heights must match.
Picture SideBySide(const Picture& left, const Picture& right);
// Before | after over a checkerboard | the after's alpha as grey, all opaque:
// how a person matte cuts the picture out.
Picture MattePanels(const Picture& before, const Picture& after);
