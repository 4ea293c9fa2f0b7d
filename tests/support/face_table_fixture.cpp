/*
 * Builds known faces and writes them into the textures where the tracking passes look for network
 * results. PlaceFace puts the canonical face at a known pose, CropAround finds a crop for it, and
 * SetMesh converts its points into that crop's coordinates, so a test can compare what the passes
 * recover with what it put in. SetUp makes all the textures, Frame describes them to the passes,
 * and Read and Texel fetch results.
 */
#include "tests/support/face_table_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "face/canonical_face.h"
#include "gpu/gl.h"
#include "plugin/host_log.h"

// Rodrigues' formula: r = I + sin(angle) K + (1 - cos(angle)) K K, with K the cross-product matrix
// of the unit axis. For w = (0, 0, pi/2) it gives the rows (0, -1, 0), (1, 0, 0), (0, 0, 1), which
// turn x into y.
void RotationFromVector(const double w[3], double r[3][3]) {
    const double angle = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
    double k[3] = {0, 0, 0};
    // A zero vector has no axis; k stays 0 and the result is the identity.
    if (angle > 0) {
        for (int i = 0; i < 3; ++i) k[i] = w[i] / angle;
    }
    const double K[3][3] = {{0, -k[2], k[1]}, {k[2], 0, -k[0]}, {-k[1], k[0], 0}};
    // Note that c is one minus the cosine, not the cosine.
    const double s = std::sin(angle), c = 1 - std::cos(angle);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            double kk = 0;
            for (int m = 0; m < 3; ++m) kk += K[i][m] * K[m][j];
            r[i][j] = (i == j ? 1.0 : 0.0) + s * K[i][j] + c * kk;
        }
    }
}

// The direction of (wx, wy, wz) is the rotation axis and its length the angle in radians.
TestPose MakePose(double wx, double wy, double wz, double s, double tx, double ty, double tz) {
    TestPose pose;
    const double w[3] = {wx, wy, wz};
    RotationFromVector(w, pose.r);
    pose.s = s;
    pose.t[0] = tx;
    pose.t[1] = ty;
    pose.t[2] = tz;
    return pose;
}

double RotationDistance(const double a[3][3], const double b[3][3]) {
    double trace = 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) trace += a[i][j] * b[i][j];  // trace(a * b^T)
    // The trace of a rotation is 1 + 2 cos(angle), so equal rotations give 3 and an angle of 0.
    // Rounding can push the cosine slightly past 1, where acos would return NaN, hence the clamp.
    return std::acos(std::clamp((trace - 1) / 2, -1.0, 1.0));
}

// Each point is s R v + t. Noise is the standard deviation added to each coordinate, z included;
// without a generator the points are exact. The generator moves on, so a second call with the same
// one gives different noise.
Points PlaceFace(const TestPose& pose, double noise, std::mt19937* rng) {
    const CanonicalFace& canon = CanonicalFace::Get();
    std::normal_distribution<double> gauss(0.0, 1.0);
    Points points(kLandmarkCount);
    for (int32_t i = 0; i < kLandmarkCount; ++i) {
        const CanonVec3& c = canon.Point(i);
        const double v[3] = {c.x, c.y, c.z};
        for (int a = 0; a < 3; ++a) {
            double p = pose.t[a];
            for (int m = 0; m < 3; ++m) p += pose.s * pose.r[a][m] * v[m];
            if (noise > 0 && rng != nullptr) p += noise * gauss(*rng);
            points[i][a] = static_cast<float>(p);
        }
    }
    return points;
}

// Measures the face in axes turned to the line from landmark 33 to 263, so a tilted head gets a
// tilted crop and not a larger one. An upright face 100 wide and 140 high gets a side of 1.5 x 140
// = 210.
std::array<float, 4> CropAround(const Points& points) {
    const double angle = std::atan2(points[263][1] - points[33][1], points[263][0] - points[33][0]);
    const double c = std::cos(angle), s = std::sin(angle);
    double lo[2] = {1e30, 1e30}, hi[2] = {-1e30, -1e30};
    for (const auto& p : points) {
        const double q[2] = {p[0] * c + p[1] * s, -p[0] * s + p[1] * c};
        for (int a = 0; a < 2; ++a) {
            lo[a] = std::min(lo[a], q[a]);
            hi[a] = std::max(hi[a], q[a]);
        }
    }
    const double mx = 0.5 * (lo[0] + hi[0]), my = 0.5 * (lo[1] + hi[1]);
    const double side = 1.5 * std::max(hi[0] - lo[0], hi[1] - lo[1]);
    // The middle of the box was found in the turned axes and is rotated back to picture
    // coordinates here.
    return {static_cast<float>(mx * c - my * s), static_cast<float>(mx * s + my * c), static_cast<float>(side),
            static_cast<float>(angle)};
}

namespace {

// Filled with zeros, so slots that a test does not write read as empty.
uint32_t MakeTable(int32_t w, int32_t h) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    std::vector<float> zero(static_cast<size_t>(w) * h * 4, 0.f);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, w, h, 0, GL_RGBA, GL_FLOAT, zero.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

}  // namespace

void FaceTableFixture::SetUp() {
    // Comes first, as everything after it needs the GL context.
    GlTest::SetUp();
    // Program build failures reach the test output.
    SetHostLog([](const char* text) { std::fprintf(stderr, "%s\n", text); });
    ASSERT_TRUE(tables_.Create());
    ASSERT_TRUE(quad_.Create());
    canon_ = AcquireCanonTexture();
    ASSERT_NE(canon_, 0u);
    // 351 texels of 4 floats are 1404 values, exactly 468 landmarks x 3 coordinates.
    meshLm_ = MakeTable(351, kFaceSlots);
    meshFlag_ = MakeTable(1, kFaceSlots);
    dup_ = MakeTable(1, 1);
    glGenTextures(1, &host_);
    // Gives host_ its storage, so the name must exist by now.
    SetPicture(1);
}

void FaceTableFixture::TearDown() {
    const GLuint textures[4] = {meshLm_, meshFlag_, dup_, host_};
    glDeleteTextures(4, textures);
    // SetUp can stop at a failed assertion before the canonical texture was acquired, and TearDown
    // still runs; a release must match an acquire.
    if (canon_ != 0) ReleaseCanonTexture();
    SetHostLog(nullptr);
    quad_.Release();
    tables_.Release();
    // Last, because the deletions above still need the context.
    GlTest::TearDown();
}

// The frame points to the fixture's tables and quad and does not own them. All slots are reported
// as rows, whether a test filled them or not.
FaceFrame FaceTableFixture::Frame() const {
    FaceFrame frame;
    frame.host = host_;
    frame.imgSize[0] = kWidth;
    frame.imgSize[1] = kHeight;
    frame.rows = kFaceSlots;
    frame.tables = &tables_;
    frame.meshLm = meshLm_;
    frame.meshFlag = meshFlag_;
    frame.canon = canon_;
    frame.dup = dup_;
    frame.fps = 30.f;
    frame.smoothing = 0.25f;
    frame.canonical = &CanonicalFace::Get();
    frame.quad = &quad_;
    return frame;
}

// Writes count texels of row b from column t0 on; values must hold 4 floats for each.
void FaceTableFixture::WriteTexels(uint32_t texture, int32_t t0, int32_t b, int32_t count, const float* values) {
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexSubImage2D(GL_TEXTURE_2D, 0, t0, b, count, 1, GL_RGBA, GL_FLOAT, values);
    glBindTexture(GL_TEXTURE_2D, 0);
}

// The reverse of placing a crop on the picture: points become crop pixels from 0 to 192. The crop
// centre goes to 96, and a point a quarter of the side to its right, at angle 0, to 144. Depth has
// the same scale without an offset.
void FaceTableFixture::SetMesh(int32_t b, const Points& points, const std::array<float, 4>& crop, float presence) {
    std::vector<float> row(351 * 4, 0.f);
    const double c = std::cos(crop[3]), s = std::sin(crop[3]);
    for (int32_t i = 0; i < kLandmarkCount; ++i) {
        const double dx = points[i][0] - crop[0], dy = points[i][1] - crop[1];
        // Coordinates are packed without gaps across the texels, so the x of landmark 1 sits in
        // the alpha of the first texel.
        row[3 * i + 0] = static_cast<float>(((dx * c + dy * s) / crop[2] + 0.5) * 192.0);
        row[3 * i + 1] = static_cast<float>(((-dx * s + dy * c) / crop[2] + 0.5) * 192.0);
        row[3 * i + 2] = static_cast<float>(points[i][2] / crop[2] * 192.0);
    }
    WriteTexels(meshLm_, 0, b, 351, row.data());
    // The table holds the logit, which is infinite at 0 and 1. A presence of 0.5 is stored as 0.
    const float p = std::clamp(presence, 1e-6f, 1.f - 1e-6f);
    const float flag[4] = {std::log(p / (1.f - p)), 0.f, 0.f, 0.f};
    WriteTexels(meshFlag_, 0, b, 1, flag);
}

void FaceTableFixture::SetTrack(int32_t b, const std::array<float, 4>& crop, bool active, bool isNew, float age) {
    // The first texel is the crop and the second holds active, new and age. An inactive slot gets
    // a zero crop and age, and a new face has age 0 whatever was passed.
    const float texels[8] = {active ? crop[0] : 0.f, active ? crop[1] : 0.f, active ? crop[2] : 0.f,
                             active ? crop[3] : 0.f, active ? 1.f : 0.f, isNew ? 1.f : 0.f,
                             active && !isNew ? age : 0.f, 0.f};
    WriteTexels(tables_.track.Texture(), 0, b, 2, texels);
}

void FaceTableFixture::SetRepeat(bool repeat) {
    const float texel[4] = {repeat ? 1.f : 0.f, 0.f, 0.f, 0.f};
    WriteTexels(dup_, 0, 0, 1, texel);
}

// The same seed gives the same picture. Inverting replaces v by 1 - v, which stays within 0.1 to
// 0.9 and turns bright blocks dark while keeping their edges in place.
void FaceTableFixture::SetPicture(uint32_t seed, bool inverted) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> luma(0.1f, 0.9f);
    const int32_t bw = kWidth / 8, bh = kHeight / 8;
    std::vector<float> blocks(static_cast<size_t>(bw) * bh);
    for (float& v : blocks) v = luma(rng);
    std::vector<uint8_t> pixels(static_cast<size_t>(kWidth) * kHeight * 4);
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            // Blocks are 8 x 8 pixels of one grey: pixel (17, 9) takes column 2 of block row 1.
            float v = blocks[static_cast<size_t>(y / 8) * bw + x / 8];
            if (inverted) v = 1.f - v;
            uint8_t* p = &pixels[(static_cast<size_t>(y) * kWidth + x) * 4];
            p[0] = p[1] = p[2] = static_cast<uint8_t>(std::lround(v * 255.f));
            p[3] = 255;
        }
    }
    glBindTexture(GL_TEXTURE_2D, host_);
    // Redefines the image under the same texture name, so a FaceFrame made earlier shows the new
    // picture.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
}

std::vector<float> FaceTableFixture::Read(const RenderTarget& target, int32_t attachment) {
    return ReadTextureRGBA(target.Texture(attachment), target.width, target.height);
}

// Expects a table from Read and the width it was read with. At width 351, texel 2 of row 1 starts
// at float (351 + 2) x 4 = 1412.
std::array<float, 4> FaceTableFixture::Texel(const std::vector<float>& table, int32_t width, int32_t t, int32_t b) {
    const size_t at = (static_cast<size_t>(b) * width + t) * 4;
    return {table[at], table[at + 1], table[at + 2], table[at + 3]};
}
