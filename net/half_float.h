// The float a half float stands for, exactly as a GPU reads an RGBA16F texel:
// subnormals, infinities and NaNs included.
#pragma once
#include <cmath>
#include <cstdint>
#include <limits>

inline float HalfBitsToFloat(uint16_t half) {
    const int exponent = (half >> 10) & 0x1f;
    const int mantissa = half & 0x3ff;
    float magnitude = 0.f;
    if (exponent == 0)
        magnitude = std::ldexp(static_cast<float>(mantissa), -24);
    else if (exponent == 31)
        magnitude = mantissa == 0 ? std::numeric_limits<float>::infinity() : std::numeric_limits<float>::quiet_NaN();
    else
        magnitude = std::ldexp(static_cast<float>(1024 + mantissa), exponent - 25);
    return (half & 0x8000u) ? -magnitude : magnitude;
}
