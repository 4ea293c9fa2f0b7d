// Makeup through the built plugin on a real photo, the face tracked by the
// real networks: each product lands on its part of the face and nowhere else,
// lipstick keeps off teeth and off things held in front of the mouth, eye
// makeup off a hand in front of the eye, and every change shows on the next
// frame.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <set>
#include <utility>

#include "tests/support/gl_test.h"
#include "tests/support/tracked_effect.h"

namespace {

constexpr int kOuterLips[] = {61, 146, 91, 181, 84, 17, 314, 405, 321, 375, 291, 409, 270, 269, 267, 0, 37, 39, 40, 185};
constexpr int kInnerLips[] = {78, 95, 88, 178, 87, 14, 317, 402, 318, 324, 308, 415, 310, 311, 312, 13, 82, 81, 80, 191};
constexpr int kRightEye[] = {33, 7, 163, 144, 145, 153, 154, 155, 133, 173, 157, 158, 159, 160, 161, 246};
constexpr int kLeftEye[] = {263, 249, 390, 373, 374, 380, 381, 382, 362, 398, 384, 385, 386, 387, 388, 466};
constexpr int kRightBrow[] = {46, 53, 52, 65, 55, 107, 66, 105, 63, 70};
constexpr int kLeftBrow[] = {276, 283, 282, 295, 285, 336, 296, 334, 293, 300};
constexpr int kCheekApples[] = {50, 280};
constexpr int kNoseRidge[] = {1, 4, 5, 195};
constexpr int kForeheadAndCheeks[] = {151, 9, 50, 280, 205, 425};

constexpr float kRed[3] = {0.78f, 0.1f, 0.16f};  // "Lip Color" "Red"

float Cb(const float* c) { return -0.168736f * c[0] - 0.331264f * c[1] + 0.5f * c[2]; }
float Cr(const float* c) { return 0.5f * c[0] - 0.418688f * c[1] - 0.081312f * c[2]; }
float Chroma(const float* c) { return std::hypot(Cb(c), Cr(c)); }

// Mean chroma over brightness (Cb / Y, Cr / Y) of the pixels: the hue and
// strength of their colour, whatever their light.
std::pair<double, double> MeanChroma(const FloatImage& p, const std::vector<Pixel>& pixels) {
    double cb = 0, cr = 0;
    for (const Pixel& q : pixels) {
        const float* c = p.At(q.x, q.y);
        const double y = std::max(Luma(c), 0.05f);
        cb += Cb(c) / y;
        cr += Cr(c) / y;
    }
    return {cb / pixels.size(), cr / pixels.size()};
}

double ChromaDistance(const std::pair<double, double>& a, const float* colour) {
    const double y = Luma(colour);
    return std::hypot(a.first - Cb(colour) / y, a.second - Cr(colour) / y);
}

// The pixels of `a` that are not in `b`.
std::vector<Pixel> Without(const std::vector<Pixel>& a, const std::vector<Pixel>& b) {
    std::set<std::pair<int, int>> drop;
    for (const Pixel& p : b) drop.insert({p.x, p.y});
    std::vector<Pixel> out;
    for (const Pixel& p : a)
        if (!drop.count({p.x, p.y})) out.push_back(p);
    return out;
}

template <size_t N>
std::vector<Pixel> InsideOf(const TrackedFace& face, const int (&landmarks)[N]) {
    return Inside(face, landmarks, N);
}

template <size_t N, size_t M>
std::vector<Pixel> InsideBoth(const TrackedFace& face, const int (&a)[N], const int (&b)[M]) {
    std::vector<Pixel> pixels = Inside(face, a, N);
    const std::vector<Pixel> more = Inside(face, b, M);
    pixels.insert(pixels.end(), more.begin(), more.end());
    return pixels;
}

// The picture with a flat patch of `colour` over the box, with a little noise
// as a real object has.
FloatImage Patched(const FloatImage& photo, const std::vector<Pixel>& box, const float* colour) {
    FloatImage out = photo;
    std::mt19937 random(5);
    std::normal_distribution<float> noise(0.f, 0.008f);
    for (const Pixel& q : box) {
        const float n = noise(random);
        for (int c = 0; c < 3; ++c) out.At(q.x, q.y)[c] = std::clamp(colour[c] + n, 0.f, 1.f);
    }
    return out;
}

// Mean luma ratio out / in over the pixels, and the lowest one.
std::pair<double, double> Darkening(const FloatImage& out, const FloatImage& in, const std::vector<Pixel>& pixels) {
    double sum = 0, lowest = 1e9;
    for (const Pixel& q : pixels) {
        const double r = Luma(out.At(q.x, q.y)) / std::max(Luma(in.At(q.x, q.y)), 0.02f);
        sum += r;
        lowest = std::min(lowest, r);
    }
    return {sum / pixels.size(), lowest};
}

}  // namespace

class MakeupEffect : public TrackedEffectTest {
protected:
    // Every strength at 0, the face tracked: the picture as it came.
    FloatImage Settle(const FloatImage& picture) {
        ZeroControls();
        const FloatImage plain = Frames(picture, 12);
        face_ = Face();
        return plain;
    }
    void Look(float look, float amount) {
        plugin_.SetParam(effect_, kMakeupLook, look);
        plugin_.SetParam(effect_, kMakeupAmount, amount);
    }
    TrackedFace face_;
};

TEST_F(MakeupEffect, NoAmountAndNoSlidersLeaveTheFaceAsItCame) {
    const FloatImage plain = Settle(photo_);
    ASSERT_TRUE(face_.active);
    const int noseTip[] = {1};
    const auto face = Around(face_, noseTip, 1, 1.3f);  // brows to chin, cheek to cheek
    Look(4.f, 70.f);  // "Rose Red", at its default amount
    const FloatImage rose = Frame(photo_);
    Look(4.f, 0.f);
    const FloatImage off = Frame(photo_);
    Look(0.f, 0.f);
    const FloatImage none = Frame(photo_);
    std::printf("face changed by %.4f with Rose Red at 70, %.5f at amount 0\n",
                MeanAbsDifference(rose, photo_, face), MeanAbsDifference(off, photo_, face));
    EXPECT_GT(MeanAbsDifference(rose, photo_, face), 0.005);
    EXPECT_EQ(ToBytes(off), ToBytes(none));
    EXPECT_EQ(ToBytes(off), ToBytes(plain));
    EXPECT_LT(MeanAbsDifference(off, photo_, face), 0.002);
}

TEST_F(MakeupEffect, LipstickColoursTheLipsButNotTheSkinAroundOrTheTeeth) {
    Settle(photo_);
    ASSERT_TRUE(face_.active);
    const auto mouth = InsideOf(face_, kInnerLips);
    const auto lips = Without(InsideOf(face_, kOuterLips), mouth);
    // The skin just outside the lips, beyond a pixel of their soft edge.
    const auto ring = Without(Box(face_, kOuterLips, std::size(kOuterLips), 0.2f * face_.eyeDistance),
                              Box(face_, kOuterLips, std::size(kOuterLips), 0.06f * face_.eyeDistance));
    std::vector<Pixel> teeth;  // bright, weakly coloured pixels of the open mouth
    for (const Pixel& q : mouth)
        if (Luma(photo_.At(q.x, q.y)) > 0.45f && Chroma(photo_.At(q.x, q.y)) < 0.06f) teeth.push_back(q);
    ASSERT_GT(lips.size(), 150u);
    ASSERT_GT(teeth.size(), 20u) << "the photo's smile shows teeth";

    // One frame after the slider moves.
    plugin_.SetParam(effect_, kLipstick, 100.f);
    plugin_.SetParam(effect_, kLipColor, 2.f);  // "Red"
    const FloatImage red = Frame(photo_);
    const double before = ChromaDistance(MeanChroma(photo_, lips), kRed);
    const double after = ChromaDistance(MeanChroma(red, lips), kRed);
    std::printf("lips' chroma from Red: %.3f before, %.3f after; skin around changed %.4f, teeth %.4f\n", before,
                after, MeanAbsDifference(red, photo_, ring), MeanAbsDifference(red, photo_, teeth));
    EXPECT_LT(after, 0.75 * before);
    EXPECT_LT(MeanAbsDifference(red, photo_, ring), 0.01);
    EXPECT_LT(MeanAbsDifference(red, photo_, teeth), 0.01);

    // Another colour, again on the next frame: "Pink" is bluer than "Red".
    plugin_.SetParam(effect_, kLipColor, 3.f);
    const FloatImage pink = Frame(photo_);
    EXPECT_GT(MeanChroma(pink, lips).first, MeanChroma(red, lips).first + 0.02);
}

TEST_F(MakeupEffect, BlushColoursTheCheeksAndEyebrowDarkensTheBrowsOnly) {
    Settle(photo_);
    ASSERT_TRUE(face_.active);
    const auto cheeks = Around(face_, kCheekApples, std::size(kCheekApples), 0.15f);
    const auto nose = Around(face_, kNoseRidge, std::size(kNoseRidge), 0.06f);
    const auto eyes = InsideBoth(face_, kRightEye, kLeftEye);
    const auto brows = InsideBoth(face_, kRightBrow, kLeftBrow);
    const auto lips = InsideOf(face_, kOuterLips);
    const auto skin = Around(face_, kForeheadAndCheeks, std::size(kForeheadAndCheeks), 0.1f);

    plugin_.SetParam(effect_, kBlush, 100.f);
    const FloatImage blush = Frame(photo_);
    const double redder = Mean(blush, cheeks, Cr) - Mean(photo_, cheeks, Cr);
    std::printf("blush: cheeks' Cr +%.4f; change on the nose %.4f, eyes %.4f, brows %.4f, lips %.4f\n", redder,
                MeanAbsDifference(blush, photo_, nose), MeanAbsDifference(blush, photo_, eyes),
                MeanAbsDifference(blush, photo_, brows), MeanAbsDifference(blush, photo_, lips));
    EXPECT_GT(redder, 0.01);
    for (const auto* elsewhere : {&nose, &eyes, &brows, &lips}) EXPECT_LT(MeanAbsDifference(blush, photo_, *elsewhere), 0.002);

    plugin_.SetParam(effect_, kBlush, 0.f);
    plugin_.SetParam(effect_, kEyebrow, 100.f);
    const FloatImage brow = Frame(photo_);
    const auto darker = Darkening(brow, photo_, brows);
    std::printf("eyebrow: brows' luma x%.3f; change on the skin %.4f, eyes %.4f, lips %.4f\n", darker.first,
                MeanAbsDifference(brow, photo_, skin), MeanAbsDifference(brow, photo_, eyes),
                MeanAbsDifference(brow, photo_, lips));
    EXPECT_LT(darker.first, 0.9);
    for (const auto* elsewhere : {&skin, &eyes, &lips}) EXPECT_LT(MeanAbsDifference(brow, photo_, *elsewhere), 0.002);
}

TEST_F(MakeupEffect, NothingOnAGreyThingBeforeTheMouthOrAHandBeforeTheEye) {
    Settle(photo_);
    ASSERT_TRUE(face_.active);
    const float eye = face_.eyeDistance;
    // The right eye's makeup: lash lines, lid and wing, short of the brow.
    std::vector<Pixel> eyeMakeup;
    for (const Pixel& q : Box(face_, kRightEye, std::size(kRightEye), 0.1f * eye)) eyeMakeup.push_back(q);
    // A hand over the right eye reaching well beyond it, in the cheek's colour,
    // and a microphone in front of the mouth.
    const auto hand = Box(face_, kRightEye, std::size(kRightEye), 0.45f * eye);
    const auto microphone = Box(face_, kOuterLips, std::size(kOuterLips), 0.1f * eye);
    const float* cheek = photo_.At(int(face_.X(205)), int(face_.Y(205)));
    const float skinColour[3] = {cheek[0], cheek[1], cheek[2]};
    const float grey[3] = {0.55f, 0.55f, 0.55f};
    const FloatImage covered = Patched(Patched(photo_, hand, skinColour), microphone, grey);

    // Eye makeup and lipstick on the bare face first: the same pixels darken and redden.
    Look(4.f, 100.f);  // "Rose Red": eyeshadow, lash line and liner
    plugin_.SetParam(effect_, kLipstick, 100.f);
    plugin_.SetParam(effect_, kFoundation, 0.f);
    const FloatImage bare = Frames(photo_, 2);
    const auto bareEye = Darkening(bare, photo_, eyeMakeup);

    const FloatImage behind = Frames(covered, 10);
    const TrackedFace held = Face();
    std::vector<Pixel> handEye;
    for (const Pixel& q : Box(held, kRightEye, std::size(kRightEye), 0.1f * eye))
        if (std::find_if(hand.begin(), hand.end(), [&](const Pixel& h) { return h.x == q.x && h.y == q.y; }) !=
            hand.end())
            handEye.push_back(q);
    const auto onHand = Darkening(behind, covered, handEye);
    // Where the lips are behind the microphone: no foundation there, only lipstick could colour it.
    double micChroma = 0;
    int micLips = 0;
    for (const Pixel& q : InsideOf(held, kOuterLips))
        if (Chroma(covered.At(q.x, q.y)) < 0.01f) {
            micChroma = std::max<double>(micChroma, Chroma(behind.At(q.x, q.y)));
            ++micLips;
        }
    std::printf("eye makeup: bare eye luma x%.3f (lowest x%.3f), on the hand x%.3f (lowest x%.3f); strongest "
                "colour on the microphone %.4f\n",
                bareEye.first, bareEye.second, onHand.first, onHand.second, micChroma);
    ASSERT_GT(handEye.size(), 100u);
    ASSERT_GT(micLips, 100);
    EXPECT_LT(bareEye.second, 0.8);
    EXPECT_GT(onHand.second, 0.95);
    EXPECT_LT(micChroma, 0.03);
}
