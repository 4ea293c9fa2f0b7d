/*
 * Measures face landmarks by cropping a turned square around the current points, running the
 * network on it and mapping the output back to picture pixels, each run starting from the previous
 * result. The square's centre, side and angle serve both directions, so sampling the picture and
 * placing the landmarks share one rotation and scale. The functions at the end reduce point sets
 * to distances in pixels. Load has to succeed before Measure can run the graph.
 */
#include "tests/support/reference_mesh.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "tools/network_tables.h"

namespace {

constexpr int kCropSide = 192;

struct Square {
    float cx, cy, side, angle;
};

// The tracker's crop: the landmarks' box in the frame turned with the eye line.
Square CropAround(const MeshPoints& points) {
    const float angle = std::atan2(points[263][1] - points[33][1], points[263][0] - points[33][0]);
    const float c = std::cos(angle), s = std::sin(angle);
    float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
    for (const auto& p : points) {
        // Turns the point by minus the angle, which makes the eye line horizontal in (u, v).
        const float u = c * p[0] + s * p[1], v = -s * p[0] + c * p[1];
        lo[0] = std::min(lo[0], u), hi[0] = std::max(hi[0], u);
        lo[1] = std::min(lo[1], v), hi[1] = std::max(hi[1], v);
    }
    const float u = 0.5f * (lo[0] + hi[0]), v = 0.5f * (lo[1] + hi[1]);
    // The box centre is turned back into picture axes. A box of 200 x 240 gives a side of 360.
    return {c * u - s * v, s * u + c * v, 1.5f * std::max(hi[0] - lo[0], hi[1] - lo[1]), angle};
}

// Bilinear sample of channel c at picture point (x, y), edge texels repeated.
float Sample(const Picture& picture, float x, float y, int c) {
    // Texel centres lie at half integers, so x = 10.5 reads texel 10 alone. The picture needs at
    // least one pixel, or the clamp bounds cross.
    x = std::clamp(x - 0.5f, 0.f, float(picture.width - 1));
    y = std::clamp(y - 0.5f, 0.f, float(picture.height - 1));
    const int x0 = int(x), y0 = int(y);
    const int x1 = std::min(x0 + 1, picture.width - 1), y1 = std::min(y0 + 1, picture.height - 1);
    const float fx = x - float(x0), fy = y - float(y0);
    auto at = [&](int px, int py) { return float(picture.Row(py)[4 * px + c]); };
    return ((1 - fy) * ((1 - fx) * at(x0, y0) + fx * at(x1, y0)) + fy * ((1 - fx) * at(x0, y1) + fx * at(x1, y1))) /
           255.f;
}

}  // namespace

bool ReferenceMesh::Load(std::string* error) { return mesh_.Load(ModelCachePath(FaceMeshTable().modelFile), error); }

MeshPoints ReferenceMesh::Measure(const Picture& picture, const MeshPoints& start, int runs, float* face) {
    // With runs at 0 the start comes back unchanged and face is not written.
    MeshPoints points = start;
    std::vector<float> input(size_t(kCropSide) * kCropSide * 3);
    for (int run = 0; run < runs; ++run) {
        const Square sq = CropAround(points);
        // Picture pixels per crop pixel: a side of 384 gives a step of 2 and, being above 288, two
        // taps per axis.
        const float c = std::cos(sq.angle), s = std::sin(sq.angle), step = sq.side / kCropSide;
        // Averages 2 x 2 taps per crop pixel when the crop shrinks the picture.
        const int taps = sq.side > 1.5f * kCropSide ? 2 : 1;
        for (int y = 0; y < kCropSide; ++y)
            for (int x = 0; x < kCropSide; ++x)
                for (int ch = 0; ch < 3; ++ch) {
                    float sum = 0.f;
                    for (int j = 0; j < taps; ++j)
                        for (int i = 0; i < taps; ++i) {
                            // One tap falls on the crop pixel's centre (0.5), two fall at 0.25 and
                            // 0.75.
                            const float lx = (x + (i + 0.5f) / taps) * step - 0.5f * sq.side;
                            const float ly = (y + (j + 0.5f) / taps) * step - 0.5f * sq.side;
                            sum += Sample(picture, sq.cx + c * lx - s * ly, sq.cy + s * lx + c * ly, ch);
                        }
                    input[(size_t(y) * kCropSide + x) * 3 + ch] = sum / float(taps * taps);
                }
        mesh_.Run(input);
        const std::vector<float>& crop = mesh_.Values("conv2d_21");
        for (size_t k = 0; k < points.size(); ++k) {
            // The network answers three values per landmark in crop pixels, of which the third is
            // not used. A value of 96 lands on the square's centre, whatever the step.
            const float lx = crop[k * 3] * step - 0.5f * sq.side, ly = crop[k * 3 + 1] * step - 0.5f * sq.side;
            points[k] = {sq.cx + c * lx - s * ly, sq.cy + s * lx + c * ly};
        }
        // The output is a logit: 0 becomes a probability of 0.5.
        if (face != nullptr) *face = 1.f / (1.f + std::exp(-mesh_.Values("conv2d_31")[0]));
    }
    return points;
}

float EyeDistance(const MeshPoints& points) {
    return std::hypot(points[263][0] - points[33][0], points[263][1] - points[33][1]);
}

float LipOffset(const MeshPoints& a, const MeshPoints& b) {
    float sum = 0.f;
    for (int i : kOuterLipContour) sum += std::hypot(a[size_t(i)][0] - b[size_t(i)][0], a[size_t(i)][1] - b[size_t(i)][1]);
    return sum / float(std::size(kOuterLipContour));
}

float MeanOffset(const MeshPoints& a, const MeshPoints& b) {
    float sum = 0.f;
    // b must hold at least as many points as a, and a must not be empty, or the mean is 0 / 0.
    for (size_t i = 0; i < a.size(); ++i) sum += std::hypot(a[i][0] - b[i][0], a[i][1] - b[i][1]);
    return sum / float(a.size());
}
