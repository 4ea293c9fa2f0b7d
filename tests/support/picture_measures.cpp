/*
 * Reduces chosen pixels of a picture to single numbers that tests can compare. Each mean is 0 for
 * an empty pixel list instead of a division by zero.
 */
#include "tests/support/picture_measures.h"

#include <cmath>

// The weights add up to 1, so a grey pixel keeps its value.
float Luma(const float* c) { return 0.299f * c[0] + 0.587f * c[1] + 0.114f * c[2]; }

double Mean(const FloatImage& p, const std::vector<Pixel>& pixels, float (*f)(const float*)) {
    double sum = 0;
    for (const Pixel& q : pixels) sum += f(p.At(q.x, q.y));
    return pixels.empty() ? 0 : sum / pixels.size();
}

double MeanAbsDifference(const FloatImage& a, const FloatImage& b, const std::vector<Pixel>& pixels) {
    double sum = 0;
    for (const Pixel& q : pixels)
        for (int c = 0; c < 3; ++c) sum += std::fabs(a.At(q.x, q.y)[c] - b.At(q.x, q.y)[c]) / 3.0;
    return pixels.empty() ? 0 : sum / pixels.size();
}

double HighFrequency(const FloatImage& p, const std::vector<Pixel>& pixels) {
    double sum = 0;
    for (const Pixel& q : pixels) {
        double box = 0;
        for (int j = -2; j <= 2; ++j)
            for (int i = -2; i <= 2; ++i) box += Luma(p.At(q.x + i, q.y + j));
        // The box includes the pixel itself: a lone white pixel on black gives 1 - 1/25 = 0.96,
        // while a flat area gives 0.
        const double d = Luma(p.At(q.x, q.y)) - box / 25.0;
        sum += d * d;
    }
    return pixels.empty() ? 0 : sum / pixels.size();
}

// Standard deviation around the list's own mean: half the pixels at 0.2 and half at 0.6 give 0.2.
double LumaSpread(const FloatImage& p, const std::vector<Pixel>& pixels) {
    const double mean = Mean(p, pixels, Luma);
    double sum = 0;
    for (const Pixel& q : pixels) sum += std::pow(Luma(p.At(q.x, q.y)) - mean, 2.0);
    return pixels.empty() ? 0 : std::sqrt(sum / pixels.size());
}
