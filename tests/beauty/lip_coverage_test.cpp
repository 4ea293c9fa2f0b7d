// Lipstick through the built plugin on real photos lit by coloured light: on
// every tracked face it covers the lips between the tracked outer and inner
// contours, ends within a pixel or two of the outer contour, and leaves the
// teeth of an open smile clean, whatever colour the light has.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>

#include "face/face_table_layout.h"
#include "gpu/gl.h"
#include "tests/support/gl_test.h"
#include "tests/support/tracked_effect.h"

namespace {

constexpr int kOuterLips[] = {61, 146, 91, 181, 84, 17, 314, 405, 321, 375, 291, 409, 270, 269, 267, 0, 37, 39, 40, 185};
constexpr int kInnerLips[] = {78, 95, 88, 178, 87, 14, 317, 402, 318, 324, 308, 415, 310, 311, 312, 13, 82, 81, 80, 191};

// Distance in pixels from the pixel centre (x, y) to the closed polygon
// through the landmarks, negative inside.
template <size_t N>
float ContourDistance(const TrackedFace& face, const int (&contour)[N], int x, int y) {
    const float px = x + 0.5f, py = y + 0.5f;
    float d = 1e9f;
    bool inside = false;
    for (size_t k = 0, j = N - 1; k < N; j = k++) {
        const float ax = face.X(contour[j]), ay = face.Y(contour[j]);
        const float ex = face.X(contour[k]) - ax, ey = face.Y(contour[k]) - ay;
        const float s = std::clamp(((px - ax) * ex + (py - ay) * ey) / std::max(ex * ex + ey * ey, 1e-8f), 0.f, 1.f);
        d = std::min(d, std::hypot(px - ax - s * ex, py - ay - s * ey));
        if ((ay > py) != (ay + ey > py) && px < ax + (py - ay) * ex / ey) inside = !inside;
    }
    return inside ? -d : d;
}

float MaxChannelChange(const FloatImage& a, const FloatImage& b, int x, int y) {
    const float* p = a.At(x, y);
    const float* q = b.At(x, y);
    return std::max({std::abs(p[0] - q[0]), std::abs(p[1] - q[1]), std::abs(p[2] - q[2])});
}

float Chroma(const float* c) {
    const float cb = -0.168736f * c[0] - 0.331264f * c[1] + 0.5f * c[2];
    const float cr = 0.5f * c[0] - 0.418688f * c[1] - 0.081312f * c[2];
    return std::hypot(cb, cr);
}

// Light that multiplies the picture: one colour at the left edge, another at
// the right, blended smoothly across (equal colours: an even cast).
struct Light {
    const char* name;
    float left[3];
    float right[3];
};

FloatImage Lit(const FloatImage& photo, const Light& light) {
    FloatImage out = photo;
    for (int x = 0; x < photo.width; ++x) {
        const float u = (x + 0.5f) / photo.width;
        const float s = u * u * (3.f - 2.f * u);
        for (int y = 0; y < photo.height; ++y)
            for (int c = 0; c < 3; ++c)
                out.At(x, y)[c] = std::clamp(photo.At(x, y)[c] * (light.left[c] + s * (light.right[c] - light.left[c])),
                                             0.f, 1.f);
    }
    return out;
}

struct LitCase {
    const char* photo;
    Light light;
    int faces;  // tracked faces with lips to paint
};

constexpr Light kDaylight{"daylight", {1.f, 1.f, 1.f}, {1.f, 1.f, 1.f}};
// A warm window on the left, a cool blue light on the right.
constexpr Light kWarmAndBlue{"warm left, blue right", {1.f, 0.78f, 0.5f}, {0.5f, 0.72f, 1.15f}};
constexpr Light kBlue{"blue", {0.55f, 0.72f, 1.1f}, {0.55f, 0.72f, 1.1f}};
constexpr Light kRed{"red", {1.f, 0.62f, 0.55f}, {1.f, 0.62f, 0.55f}};
constexpr Light kGreen{"green", {0.62f, 1.f, 0.6f}, {0.62f, 1.f, 0.6f}};
// The warm and blue light swapped: the light's colour shifted on each face.
constexpr Light kBlueAndWarm{"blue left, warm right", {0.5f, 0.72f, 1.15f}, {1.f, 0.78f, 0.5f}};

const LitCase kCases[] = {
    {"astronaut.png", kDaylight, 1},
    {"astronaut.png", kWarmAndBlue, 1},
    {"astronaut.png", kBlue, 1},
    {"astronaut.png", kRed, 1},
    {"astronaut.png", kGreen, 1},
    {"grace_hopper.png", kWarmAndBlue, 1},
    {"group_four_1280x720.png", kWarmAndBlue, 3},
    {"group_four_1280x720.png", kBlueAndWarm, 3},
};

}  // namespace

class LipCoverage : public TrackedEffectTest, public ::testing::WithParamInterface<LitCase> {
protected:
    // A fresh instance over a picture of this size.
    void Restart(const FloatImage& picture) {
        Deinstantiate(effect_);
        host_.Release();
        ASSERT_TRUE(host_.Create(picture.width, picture.height, GL_RGBA8, false, 1));
        effect_ = Instantiate(picture.width, picture.height);
        ASSERT_NE(effect_, nullptr);
        plugin_.SetParam(effect_, kAllSkin, 0.f);
        frames_ = 0;
    }
    // The case's photo as taken (photo_) and lit (lit_), run bare on a fresh
    // instance until the face and its colours are learnt; the last frame.
    FloatImage Settle(const LitCase& c) {
        if (!LoadImage(TestDataPath(c.photo), photo_)) {
            ADD_FAILURE() << "no " << c.photo;
            return {};
        }
        lit_ = Lit(photo_, c.light);
        Restart(lit_);
        ZeroControls();
        return Frames(lit_, 8);
    }
    FloatImage lit_;
};

TEST_P(LipCoverage, LipstickCoversTheWholeLipsAndNothingElse) {
    const LitCase& c = GetParam();
    const FloatImage bare = Settle(c);
    const FloatImage& photo = photo_;
    const FloatImage& lit = lit_;
    plugin_.SetParam(effect_, kLipstick, 100.f);
    plugin_.SetParam(effect_, kLipColor, 2.f);  // "Red"
    const FloatImage red = Frame(lit);

    int faces = 0;
    for (int slot = 0; slot < kFaceSlots; ++slot) {
        const TrackedFace face = ReadFace(effect_, slot);
        if (!face.active) continue;
        std::vector<Pixel> lips;  // between the contours, beyond the paint's soft edges
        int beyond = 0, beyondChanged = 0, teeth = 0;
        float worstBeyond = 0.f;
        double teethChange = 0.0, lipChroma = 0.0, lipLuma = 0.0;
        for (const Pixel& p : Box(face, kOuterLips, std::size(kOuterLips), 0.3f * face.eyeDistance)) {
            if (p.x < 0 || p.y < 0 || p.x >= lit.width || p.y >= lit.height) continue;
            const float outer = ContourDistance(face, kOuterLips, p.x, p.y);
            const float inner = ContourDistance(face, kInnerLips, p.x, p.y);
            const float change = MaxChannelChange(red, bare, p.x, p.y);
            if (outer < -1.5f && inner > 1.5f) {
                lips.push_back(p);
                lipChroma += Chroma(photo.At(p.x, p.y));
                lipLuma += Luma(photo.At(p.x, p.y));
            } else if (outer > 2.f) {
                ++beyond;
                beyondChanged += change > 2.5f / 255.f;
                worstBeyond = std::max(worstBeyond, change);
            } else if (inner < -1.f) {
                // Teeth: bright, weakly coloured in the photo as it was taken.
                const float* daylight = photo.At(p.x, p.y);
                if (Luma(daylight) > 0.45f && Chroma(daylight) < 0.06f) {
                    ++teeth;
                    teethChange += change;
                }
            }
        }
        // A grey photo's lips have no colour of their own to tell them from skin.
        if (lips.empty() || lipChroma / lips.size() < 0.02) continue;
        ++faces;
        // The gloss on an open smile's lower lip, the light's own colour, is as
        // bright and pale as the teeth beside it and stays as it is.
        const bool open = std::hypot(face.X(13) - face.X(14), face.Y(13) - face.Y(14)) > 0.05f * face.eyeDistance;
        int painted = 0, gloss = 0;
        for (const Pixel& p : lips) {
            if (open && Luma(photo.At(p.x, p.y)) > 1.2 * lipLuma / lips.size()) ++gloss;
            else painted += MaxChannelChange(red, bare, p.x, p.y) > 0.03f;
        }
        const double share = double(painted) / (lips.size() - gloss);
        std::printf("%s, %s, face at (%.0f, %.0f): %.1f %% of %zu lip pixels painted (%d gloss pixels left out); "
                    "beyond the outline %d of %d changed (largest %.3f); %d teeth pixels changed by %.4f on "
                    "average\n",
                    c.photo, c.light.name, face.X(13), face.Y(13), 100.0 * share, lips.size() - gloss, gloss,
                    beyondChanged, beyond, worstBeyond, teeth, teeth > 0 ? teethChange / teeth : 0.0);
        EXPECT_GT(lips.size(), 40u) << "face at " << face.X(13) << ", " << face.Y(13);
        EXPECT_LT(gloss, int(lips.size()) / 5) << "face at " << face.X(13) << ", " << face.Y(13);
        // Nearly all of the band; on a small face's band (under 100 pixels) a
        // pixel of edge is over one percent of it, so a little less.
        EXPECT_GT(share, lips.size() - gloss < 100 ? 0.85 : 0.9) << "face at " << face.X(13) << ", " << face.Y(13);
        EXPECT_EQ(beyondChanged, 0) << "face at " << face.X(13) << ", " << face.Y(13);
        if (teeth > 0) {
            EXPECT_LT(teethChange / teeth, 0.01) << "face at " << face.X(13) << ", " << face.Y(13);
        }
    }
    EXPECT_EQ(faces, c.faces);
}

INSTANTIATE_TEST_SUITE_P(ColouredLight, LipCoverage, ::testing::ValuesIn(kCases));

// A hand that comes up over one half of the mouth, in the colour of the cheek
// beside it, after the lips have been seen bare: the lipstick stays on the
// other half and off the hand.
class HandOverLips : public LipCoverage {};

TEST_P(HandOverLips, LipstickKeepsOffASkinColouredHand) {
    const LitCase& c = GetParam();
    Settle(c);
    const FloatImage& photo = photo_;
    const FloatImage& lit = lit_;
    const TrackedFace face = Face();
    // The hand: from just left of the mouth's middle to well beyond its right
    // corner, the cheek's colour with a little noise, as skin has.
    const float* cheek = lit.At(int(face.X(425)), int(face.Y(425)));
    FloatImage covered = lit;
    std::vector<Pixel> hand;
    for (const Pixel& p : Box(face, kOuterLips, std::size(kOuterLips), 0.3f * face.eyeDistance))
        if (p.x >= face.X(13) + 0.05f * face.eyeDistance) hand.push_back(p);
    std::mt19937 random(3);
    std::normal_distribution<float> noise(0.f, 0.01f);
    for (const Pixel& p : hand) {
        const float n = noise(random);
        for (int k = 0; k < 3; ++k) covered.At(p.x, p.y)[k] = std::clamp(cheek[k] * (1.f + n), 0.f, 1.f);
    }
    const FloatImage before = Frames(covered, 2);
    plugin_.SetParam(effect_, kLipstick, 100.f);
    plugin_.SetParam(effect_, kLipColor, 2.f);  // "Red"
    const FloatImage red = Frame(covered);
    const TrackedFace now = Face();

    int onHand = 0, handLips = 0, bare = 0, painted = 0;
    for (const Pixel& p : Box(now, kOuterLips, std::size(kOuterLips), 0.f)) {
        if (ContourDistance(now, kOuterLips, p.x, p.y) > -1.5f || ContourDistance(now, kInnerLips, p.x, p.y) < 1.5f)
            continue;
        const bool changed = MaxChannelChange(red, before, p.x, p.y) > 0.03f;
        if (p.x >= face.X(13) + 0.05f * face.eyeDistance) {
            ++handLips;
            onHand += changed;
        } else if (p.x < face.X(13) - 0.05f * face.eyeDistance && Luma(photo.At(p.x, p.y)) < 0.8f) {
            ++bare;
            painted += changed;
        }
    }
    std::printf("%s, %s: lipstick on %d of %d hand pixels over the lips, on %d of %d lips beside the hand\n", c.photo,
                c.light.name, onHand, handLips, painted, bare);
    ASSERT_GT(handLips, 8);
    ASSERT_GT(bare, 10);
    EXPECT_LT(onHand, handLips / 20 + 1);
    EXPECT_GT(painted, bare * 9 / 10);
}

const LitCase kHandCases[] = {
    {"astronaut.png", kDaylight, 1}, {"astronaut.png", kBlue, 1}, {"astronaut.png", kWarmAndBlue, 1}};

INSTANTIATE_TEST_SUITE_P(ColouredLight, HandOverLips, ::testing::ValuesIn(kHandCases));
