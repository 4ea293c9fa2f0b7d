// The picture of one frame as the host describes it.
#pragma once
#include <cstdint>

struct FrameInput {
    uint32_t texture = 0;
    int32_t width = 0;
    int32_t height = 0;
    float maxUV[2] = {1.f, 1.f};  // the part of a padded texture that holds the picture
    bool srgbEncoded = false;     // reads decode sRGB: the stored bytes are the picture
};
