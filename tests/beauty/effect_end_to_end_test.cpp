// The whole effect as a host runs it: Velvora.so through plugMain, the face
// found and tracked by the real networks on a real photo, the beauty drawn over
// it. Where the face is comes from the instance's own face tables.
#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "tests/support/gl_test.h"
#include "tests/support/tracked_effect.h"

namespace {

// Face-mesh landmarks of the places measured.
constexpr int kNoseTip = 1;
constexpr int kOutline[36] = {10,  338, 297, 332, 284, 251, 389, 356, 454, 323, 361, 288,
                              397, 365, 379, 378, 400, 377, 152, 148, 176, 149, 150, 136,
                              172, 58,  132, 93,  234, 127, 162, 21,  54,  103, 67,  109};
constexpr int kCheeksAndForehead[] = {50, 280, 101, 330, 205, 425, 151};
constexpr int kRightEye[] = {33, 7, 163, 144, 145, 153, 154, 155, 133, 173, 157, 158, 159, 160, 161, 246};
constexpr int kLeftEye[] = {263, 249, 390, 373, 374, 380, 381, 382, 362, 398, 384, 385, 386, 387, 388, 466};
constexpr int kLips[] = {61, 146, 91, 181, 84, 17, 314, 405, 321, 375, 291, 409, 270, 269, 267, 0, 37, 39, 40, 185};

// Everything the face can touch: the outline pushed out from the nose tip
// beyond the widest reach of the soft ring around the face (1.7 times), boxed.
void ReachBox(const TrackedFace& face, float box[4]) {
    box[0] = box[1] = 1e9f;
    box[2] = box[3] = -1e9f;
    const float nx = face.X(kNoseTip), ny = face.Y(kNoseTip);
    for (int i : kOutline) {
        const float x = nx + 1.9f * (face.X(i) - nx), y = ny + 1.9f * (face.Y(i) - ny);
        box[0] = std::min(box[0], x);
        box[1] = std::min(box[1], y);
        box[2] = std::max(box[2], x);
        box[3] = std::max(box[3], y);
    }
}

// Pixels within `width` eye distances of the face outline, on either side.
std::vector<Pixel> OutlineBand(const TrackedFace& face, float width, int pictureWidth, int pictureHeight) {
    const float w = width * face.eyeDistance;
    std::vector<Pixel> pixels;
    for (int y = 2; y < pictureHeight - 2; ++y)
        for (int x = 2; x < pictureWidth - 2; ++x) {
            const float px = x + 0.5f, py = y + 0.5f;
            float best = 1e9f;
            for (int k = 0; k < 36; ++k) {
                const int a = kOutline[k], b = kOutline[(k + 1) % 36];
                const float ex = face.X(b) - face.X(a), ey = face.Y(b) - face.Y(a);
                const float t = std::clamp(((px - face.X(a)) * ex + (py - face.Y(a)) * ey) / (ex * ex + ey * ey + 1e-6f), 0.f, 1.f);
                best = std::min(best, std::hypot(px - face.X(a) - t * ex, py - face.Y(a) - t * ey));
            }
            if (best <= w) pixels.push_back({x, y});
        }
    return pixels;
}

// The horizontal centre of what the effect changed: pixels weighted by |out - in|.
double EffectCentreX(const FloatImage& out, const FloatImage& in) {
    double sum = 0, x = 0;
    for (int j = 0; j < in.height; ++j)
        for (int i = 0; i < in.width; ++i) {
            double d = 0;
            for (int c = 0; c < 3; ++c) d += std::fabs(out.At(i, j)[c] - in.At(i, j)[c]);
            sum += d;
            x += d * (i + 0.5);
        }
    return x / std::max(sum, 1e-9);
}

// The photo moved right by dx pixels, its left edge repeated.
FloatImage Shifted(const FloatImage& photo, int dx) {
    FloatImage out = photo;
    for (int y = 0; y < photo.height; ++y)
        for (int x = 0; x < photo.width; ++x) std::copy_n(photo.At(std::max(x - dx, 0), y), 4, out.At(x, y));
    return out;
}

}  // namespace

class EffectEndToEnd : public TrackedEffectTest {};

TEST_F(EffectEndToEnd, ChangesNothingBeyondTheTrackedFaceButItsSkin) {
    const FloatImage out = Frames(photo_, 15);
    const TrackedFace face = Face();
    ASSERT_TRUE(face.active);
    // The face where a person puts it on this photo.
    EXPECT_NEAR(face.X(kNoseTip), 222.5f, 6.f);
    EXPECT_NEAR(face.Y(kNoseTip), 127.f, 6.f);

    float reach[4];
    ReachBox(face, reach);
    const auto in = ToBytes(photo_), result = ToBytes(out);
    int outside = 0, changedOutside = 0, changedInside = 0;
    for (int y = 0; y < photo_.height; ++y)
        for (int x = 0; x < photo_.width; ++x) {
            const size_t k = 4 * (size_t(y) * photo_.width + x);
            const bool changed = !std::equal(&result[k], &result[k + 4], &in[k]);
            if (x + 1 >= reach[0] && x <= reach[2] && y + 1 >= reach[1] && y <= reach[3]) {
                changedInside += changed;
            } else {
                outside += 1;
                changedOutside += changed;
            }
        }
    EXPECT_GT(outside, photo_.width * photo_.height / 2);
    EXPECT_EQ(changedOutside, 0);
    EXPECT_GT(changedInside, 3000);

    // Skin on the cheeks and forehead changed, most of it.
    const auto skin = Around(face, kCheeksAndForehead, std::size(kCheeksAndForehead), 0.12f);
    int changedSkin = 0;
    for (const Pixel& q : skin) {
        const size_t k = 4 * (size_t(q.y) * photo_.width + q.x);
        changedSkin += !std::equal(&result[k], &result[k + 4], &in[k]);
    }
    EXPECT_GT(changedSkin, int(0.7 * skin.size()));
}

TEST_F(EffectEndToEnd, SmoothsTheTrackedSkinWithBlurLevelAndKeepsEyesAndLips) {
    ZeroControls();
    plugin_.SetParam(effect_, kBlurLevel, 0.f);
    const FloatImage plain = Frames(photo_, 15);
    const TrackedFace face = Face();
    ASSERT_TRUE(face.active);
    const auto skin = Around(face, kCheeksAndForehead, std::size(kCheeksAndForehead), 0.12f);
    std::vector<Pixel> features = Box(face, kRightEye, std::size(kRightEye), 2.f);
    for (const auto& more : {Box(face, kLeftEye, std::size(kLeftEye), 2.f), Box(face, kLips, std::size(kLips), 2.f)})
        features.insert(features.end(), more.begin(), more.end());
    const auto whole = Box(face, kOutline, std::size(kOutline), 0.f);

    // Every control at 0 leaves the face as it came.
    const double unchanged = MeanAbsDifference(plain, photo_, whole);
    EXPECT_LT(unchanged, 0.002);

    const double before = HighFrequency(photo_, skin);
    const double contrast = LumaSpread(photo_, features);
    plugin_.SetParam(effect_, kBlurLevel, 55.f);
    const FloatImage medium = Frames(photo_, 6);
    plugin_.SetParam(effect_, kBlurLevel, 100.f);
    plugin_.SetParam(effect_, kSmoothModel, 1.f);  // "Heavy Smooth"
    const FloatImage heavy = Frames(photo_, 6);
    const double energy55 = HighFrequency(medium, skin), energy100 = HighFrequency(heavy, skin);
    std::printf("controls at 0: face off by %.5f; skin high-frequency energy %.3f at 55, %.3f at 100 Heavy; eye "
                "and lip contrast %.3f, %.3f\n",
                unchanged, energy55 / before, energy100 / before, LumaSpread(medium, features) / contrast,
                LumaSpread(heavy, features) / contrast);
    EXPECT_LT(energy55, 0.7 * before);
    EXPECT_LT(energy100, 0.6 * energy55);
    EXPECT_GT(LumaSpread(medium, features), 0.85 * contrast);
    EXPECT_GT(LumaSpread(heavy, features), 0.8 * contrast);
}

TEST_F(EffectEndToEnd, SteadiesCameraNoiseOnTheTrackedSkin) {
    std::mt19937 random(11);
    Frames(WithNoise(photo_, random, 0.03f), 10);
    const TrackedFace face = Face();
    ASSERT_TRUE(face.active);
    const auto skin = Around(face, kCheeksAndForehead, std::size(kCheeksAndForehead), 0.12f);
    FloatImage previousIn, previousOut;
    double inChange = 0, outChange = 0;
    for (int i = 0; i < 30; ++i) {
        const FloatImage in = WithNoise(photo_, random, 0.03f);
        const FloatImage out = Frame(in);
        if (i >= 10) {
            inChange += MeanAbsDifference(in, previousIn, skin);
            outChange += MeanAbsDifference(out, previousOut, skin);
        }
        previousIn = in;
        previousOut = out;
    }
    std::printf("frame-to-frame change on skin: output %.4f, input %.4f\n", outChange / 20, inChange / 20);
    EXPECT_LT(outChange, 0.4 * inChange);
}

TEST_F(EffectEndToEnd, FollowsAPannedFaceWithoutSmearAtItsEdge) {
    // Settle at the start, pan the photo 3 pixels per frame, then hold it still
    // at the last place until everything has settled there.
    // Foundation off: its even lift over the whole skin is placed by the face
    // mesh, and would move the centre measured here with the tracker's own
    // catching up (0.8 pixels behind on average with it, 0.3 without) instead
    // of with the temporal filters this test is about.
    plugin_.SetParam(effect_, kFoundation, 0.f);
    const FloatImage start = Frames(photo_, 12);
    const TrackedFace face = Face();
    ASSERT_TRUE(face.active);
    const double startCentre = EffectCentreX(start, photo_);
    const int steps = 12, step = 3;
    FloatImage panned;
    double worstLag = 0.0, meanLag = 0.0;
    for (int i = 1; i <= steps; ++i) {
        const FloatImage in = Shifted(photo_, step * i);
        panned = Frame(in);
        // What the effect changes moves with the picture, frame by frame.
        const double lag = EffectCentreX(panned, in) - startCentre - step * i;
        worstLag = std::max(worstLag, std::fabs(lag));
        meanLag += lag / steps;
    }
    const TrackedFace moved = ReadFace(effect_, 0);
    const FloatImage last = Shifted(photo_, step * steps);
    const FloatImage settled = Frames(last, 15);
    const TrackedFace still = Face();
    ASSERT_TRUE(moved.active && still.active);
    // Measured: 1.4 pixels behind on the first frame of the pan, 0.2 on average.
    EXPECT_LT(worstLag, 2.0);
    EXPECT_LT(std::fabs(meanLag), 0.75);
    EXPECT_NEAR(still.X(kNoseTip) - face.X(kNoseTip), float(step * steps), 2.f);
    EXPECT_NEAR(moved.X(kNoseTip), still.X(kNoseTip), 1.f);  // measured 0.2: no lag to speak of

    // At the face's edge and inside it the last panned frame looks like the
    // settled one, as closely as the settled start (moved along) does: the
    // temporal filters leave nothing of the earlier places behind.
    const auto edge = OutlineBand(still, 0.15f, last.width, last.height);
    const auto inside = Box(still, kCheeksAndForehead, std::size(kCheeksAndForehead), 0.f);
    const FloatImage startMoved = Shifted(start, step * steps);
    const double edgeBase = MeanAbsDifference(startMoved, settled, edge);
    const double insideBase = MeanAbsDifference(startMoved, settled, inside);
    std::printf("panned vs settled: edge %.4f, inside %.4f; settled start moved along: %.4f, %.4f; the "
                "effect's centre %.2f pixels off at worst, %.2f on average\n",
                MeanAbsDifference(panned, settled, edge), MeanAbsDifference(panned, settled, inside), edgeBase,
                insideBase, worstLag, meanLag);
    EXPECT_LT(MeanAbsDifference(panned, settled, edge), 1.4 * edgeBase + 0.0005);
    EXPECT_LT(MeanAbsDifference(panned, settled, inside), 1.4 * insideBase + 0.0005);
}
