// Fixture for the per-slot face passes: real face tables, the shared "Canon"
// texture, and stand-ins for the mesh network's outputs, the repeat texel and
// the host picture that tests fill with synthetic faces.
#pragma once
#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "face/face_frame.h"
#include "face/face_tables.h"
#include "gpu/screen_quad.h"
#include "tests/support/gl_test.h"

// A similarity pose P = s * R * C + T (R row-major) in double precision.
struct TestPose {
    double r[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    double s = 1.0;
    double t[3] = {0, 0, 0};
};

// Rodrigues' formula in double precision; r is row-major.
void RotationFromVector(const double w[3], double r[3][3]);
TestPose MakePose(double wx, double wy, double wz, double s, double tx, double ty, double tz);
// Angle in radians of the rotation that takes b to a.
double RotationDistance(const double a[3][3], const double b[3][3]);

using Points = std::vector<std::array<float, 3>>;  // 468 landmarks (x, y, z)
// The canonical face placed with the pose, plus Gaussian noise of the given
// standard deviation (pixels) on every coordinate.
Points PlaceFace(const TestPose& pose, double noise, std::mt19937* rng);
// A crop (cx, cy, side, angle) holding the points: eye-line angle, 1.5 times
// the larger side of the aligned bounding box.
std::array<float, 4> CropAround(const Points& points);

class FaceTableFixture : public GlTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The record the passes take, for the current tables and stand-ins.
    FaceFrame Frame() const;

    // Mesh outputs of slot b: the points encoded in the crop's pixels and
    // the face flag as the logit of the given presence.
    void SetMesh(int32_t b, const Points& points, const std::array<float, 4>& crop, float presence);
    void SetTrack(int32_t b, const std::array<float, 4>& crop, bool active, bool isNew, float age);
    void SetRepeat(bool repeat);
    // Grey blocks of 8 pixels with seeded random luma; inverted gives 1 - luma.
    void SetPicture(uint32_t seed, bool inverted = false);
    // Writes texels (t0.., b) of a texture from 4 floats per texel.
    static void WriteTexels(uint32_t texture, int32_t t0, int32_t b, int32_t count, const float* values);

    static std::vector<float> Read(const RenderTarget& target, int32_t attachment = 0);
    static std::array<float, 4> Texel(const std::vector<float>& table, int32_t width, int32_t t, int32_t b);

    static constexpr int32_t kWidth = 640;
    static constexpr int32_t kHeight = 480;

    FaceTables tables_;
    ScreenQuad quad_;
    uint32_t canon_ = 0;
    uint32_t meshLm_ = 0;    // 351 x 8
    uint32_t meshFlag_ = 0;  // 1 x 8
    uint32_t dup_ = 0;       // 1 x 1
    uint32_t host_ = 0;      // kWidth x kHeight RGBA8
};
