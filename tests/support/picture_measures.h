// Measures of beauty results on chosen pixels of a picture: luma, mean colour
// difference, high-frequency energy and contrast.
#pragma once
#include <vector>

#include "tests/support/float_image.h"

struct Pixel {
    int x, y;
};

float Luma(const float* c);
double Mean(const FloatImage& p, const std::vector<Pixel>& pixels, float (*f)(const float*));
// Mean over the pixels and the three colour channels of |a - b|.
double MeanAbsDifference(const FloatImage& a, const FloatImage& b, const std::vector<Pixel>& pixels);
// High-frequency energy: mean square of luma minus its 5 x 5 box mean (the
// pixels must lie 2 or more pixels inside the picture).
double HighFrequency(const FloatImage& p, const std::vector<Pixel>& pixels);
// Spread of luma over the pixels: the contrast of eyes, brows and lips.
double LumaSpread(const FloatImage& p, const std::vector<Pixel>& pixels);
