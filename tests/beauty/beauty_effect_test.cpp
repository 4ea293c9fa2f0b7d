// The visible beauty effect on a real photo with a face fitted by hand:
// locality, smoothing, colour controls by region, temporal stability, fades and
// overlapping faces, measured on the pixels of the regions concerned.
#include <cmath>
#include <algorithm>
#include <functional>
#include <random>

#include "tests/support/beauty_harness.h"
#include "tests/support/beauty_probe.h"
#include "tests/support/gl_test.h"
#include "tests/support/picture_measures.h"

namespace {

// Renders a photo with a hand-fitted face in slot 0 through a harness, then compares the result
// with the input or with other renders, as averages over chosen pixels. Each test renders at least
// one frame before it builds a region probe, because the probe reads the renderer's targets. The
// probe's values pick lists of pixels, and those lists are then reused for renders made under
// other settings. Parameters and face slots keep their values between frames within a test, so a
// later step starts from what the earlier ones left set.
float Cr(const float* c) { return 0.5f * c[0] - 0.418688f * c[1] - 0.081312f * c[2]; }
// Distance from grey in the Cb/Cr plane. Both rows of weights sum to zero, so a grey of any
// brightness gives about 0, while pure red (1, 0, 0) gives sqrt(0.169² + 0.5²), about 0.53.
float Chroma(const float* c) {
    const float cb = -0.168736f * c[0] - 0.331264f * c[1] + 0.5f * c[2];
    return std::sqrt(cb * cb + Cr(c) * Cr(c));
}

using PixelTest = std::function<bool(const PixelRegion&)>;

// FloatImage pixels whose face region passes the test.
std::vector<Pixel> Select(const RegionProbe& probe, const FloatImage& picture, const PixelTest& test) {
    std::vector<Pixel> pixels;
    // A border of two pixels is left out, so a listed pixel has neighbours up to two away on every
    // side. The probe is asked at pixel centres, hence the + 0.5.
    for (int y = 2; y < picture.height - 2; ++y)
        for (int x = 2; x < picture.width - 2; ++x)
            if (test(probe.At(x + 0.5f, y + 0.5f))) pixels.push_back({x, y});
    return pixels;
}

// Leaves the parameters not listed here, such as kSmoothModel, as they were. Tests call it before
// the base render so that a control raised later acts alone.
void ZeroControls(BeautyHarness& h) {
    for (ParamIndex i : {kBlurLevel, kColorLevel, kRedLevel, kFaceThreed, kEyeBright, kToothWhiten, kRemovePouch,
                         kRemoveFolds, kFoundation})
        h.Params()[i] = 0.f;
}

}  // namespace

class BeautyEffect : public GlTest {
protected:
    // The photo must be loaded before the harness is created from it, and the face fitted before
    // its tile can be computed. A failed ASSERT here skips the test body, but TearDown still runs.
    void SetUp() override {
        GlTest::SetUp();
        ASSERT_TRUE(LoadImage(TestDataPath("astronaut.png"), photo_));
        face_ = FitFace(AstronautAnchors());
        FaceTile(face_, tile_);
        ASSERT_TRUE(h_.Create(photo_));
        h_.Faces().Set(0, face_, FaceState{});
    }
    // Undoes SetUp in reverse order: the harness goes before the base class is torn down.
    void TearDown() override {
        h_.Release();
        GlTest::TearDown();
    }
    // A few frames so that the skin model and the histories exist.
    FloatImage Settle(int frames = 3, int rows = 1, bool restart = false) {
        FloatImage out;
        // Only the first frame may restart; restarting each one would discard the history that the
        // later frames are there to build. The last frame is returned.
        for (int i = 0; i < frames; ++i) out = h_.RunFrame(rows, restart && i == 0);
        return out;
    }
    // Describes slot 0 as last rendered, so at least one frame must have run. It assumes the face
    // was placed with tile_.
    RegionProbe Probe() { return RegionProbe(h_.Renderer().Targets(), 0, tile_); }

    FloatImage photo_;
    FaceLandmarks face_;
    // Elements 0 and 2 serve as the horizontal centre and full width in the overlap check further
    // down.
    float tile_[4];
    BeautyHarness h_;
};

TEST_F(BeautyEffect, ChangesNothingOutsideTheFaceRasterAndNothingWithoutFaces) {
    h_.Params()[kColorLevel] = 80;
    h_.Params()[kBlurLevel] = 100;
    const auto out = ToBytes(Settle());
    const auto in = ToBytes(photo_);
    const RegionProbe probe = Probe();
    int changed = 0, outside = 0;
    for (int y = 0; y < photo_.height; ++y) {
        for (int x = 0; x < photo_.width; ++x) {
            const size_t k = 4 * (size_t(y) * photo_.width + x);
            // All four channels must match, so a change in alpha alone also counts as a change.
            if (std::equal(&out[k], &out[k + 4], &in[k])) continue;
            changed += 1;
            if (probe.NearAround(x + 0.5f, y + 0.5f) <= 0.f) outside += 1;
        }
    }
    // Guards against an effect that draws nothing, which would pass the outside check trivially.
    EXPECT_GT(changed, 5000);
    EXPECT_EQ(outside, 0);

    // With no rows, and then with one row holding an inactive face, the input must come back byte
    // for byte, even though the controls are still high and earlier frames drew a face.
    EXPECT_EQ(ToBytes(h_.RunFrame(0)), in);
    h_.Faces().Set(0, face_, FaceState{.active = false});
    EXPECT_EQ(ToBytes(h_.RunFrame(1)), in);
}

TEST_F(BeautyEffect, SmoothsSkinMoreWithBlurLevelAndKeepsFeatureEdges) {
    ZeroControls(h_);
    const FloatImage plain = Settle();
    const RegionProbe probe = Probe();
    const auto skin = Select(probe, photo_, [](const PixelRegion& r) {
        return r.near >= 0.99f && r.mask1[2] > 0.3f && r.mask0[0] > 0.9f;
    });
    const auto features = Select(probe, photo_, [](const PixelRegion& r) {
        return r.near >= 0.99f && r.region < 1.5f && r.mask0[1] > 0.6f;
    });
    // Averages over a handful of pixels would prove little, so both lists must be well filled
    // first.
    ASSERT_GT(skin.size(), 200u);
    ASSERT_GT(features.size(), 300u);

    // Every control at 0: the face stays as it was, within a small tolerance.
    const auto face = Select(probe, photo_, [](const PixelRegion& r) { return r.near > 0.002f; });
    EXPECT_LT(MeanAbsDifference(plain, photo_, face), 0.004);

    const double before = HighFrequency(photo_, skin);
    const double spread = LumaSpread(photo_, features);
    for (int model = 0; model < 4; ++model) {
        // Starts at the photo's own energy. The blur levels must run in rising order, since each
        // is compared with the one before.
        double previous = before;
        for (float blur : {55.f, 100.f}) {
            h_.Params()[kSmoothModel] = float(model);
            h_.Params()[kBlurLevel] = blur;
            const FloatImage out = Settle(2);
            const double energy = HighFrequency(out, skin);
            SCOPED_TRACE(testing::Message() << "Blur Level " << blur << ", Smooth Model " << model);
            EXPECT_LT(energy, 0.75 * before);
            // "Clear Smooth" sharpens in step with Blur Level and stays level
            // (about 0.66 of the photo's energy at 55 and at 100).
            EXPECT_LT(energy, model == 0 ? 1.01 * previous : previous);
            // Smoothing must not flatten the features: they keep over 80% of the photo's luma
            // spread at both levels and in all four models.
            EXPECT_GT(LumaSpread(out, features), 0.8 * spread);
            previous = energy;
        }
    }
}

TEST_F(BeautyEffect, ColourControlsActOnlyWhereTheirRegionSays) {
    ZeroControls(h_);
    const FloatImage base = Settle();
    const RegionProbe probe = Probe();
    const auto skin = Select(probe, photo_, [](const PixelRegion& r) {
        return r.near >= 0.99f && r.mask1[2] > 0.5f;
    });
    const auto eyes = Select(probe, photo_, [](const PixelRegion& r) { return r.near >= 0.99f && r.mask1[3] > 0.8f; });
    const auto mouth = Select(probe, photo_, [](const PixelRegion& r) { return r.region > 1.9f; });
    const auto notEyes = Select(probe, photo_, [](const PixelRegion& r) { return r.near > 0.f && r.mask1[3] == 0.f; });
    // Pixels with a region value from 1.01 to 1.9 fall in neither mouth list, so the soft border
    // between them can't blur the comparison.
    const auto notMouth =
        Select(probe, photo_, [](const PixelRegion& r) { return r.near > 0.f && r.region < 1.01f; });
    ASSERT_GT(eyes.size(), 30u);
    ASSERT_GT(mouth.size(), 100u);

    // With a measure, its mean over `where` must rise by more than minimumRise. With a null
    // measure, the absolute change there must exceed it, and `untouched` must then be set because
    // it is dereferenced.
    struct Case {
        ParamIndex param;
        const std::vector<Pixel>* where;
        float (*measure)(const float*);
        double minimumRise;
        const std::vector<Pixel>* untouched;
    };
    const Case cases[] = {
        {kColorLevel, &skin, Luma, 0.03, nullptr},
        {kRedLevel, &skin, Cr, 0.003, nullptr},
        {kEyeBright, &eyes, nullptr, 0.01, &notEyes},
        {kToothWhiten, &mouth, nullptr, 0.01, &notMouth},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(kParamTable[c.param].name);
        h_.Params()[c.param] = 100;
        const FloatImage out = Settle(1);
        // Back to 0 before the next case, so each control is judged alone against the same base.
        h_.Params()[c.param] = 0;
        if (c.measure != nullptr) {
            EXPECT_GT(Mean(out, *c.where, c.measure) - Mean(base, *c.where, c.measure), c.minimumRise);
        } else {
            EXPECT_GT(MeanAbsDifference(out, base, *c.where), c.minimumRise);
            // Some spill is allowed: if the target region changes by 0.02 on average, the other
            // pixels must change by less than 0.002.
            EXPECT_LT(MeanAbsDifference(out, base, *c.untouched), 0.1 * MeanAbsDifference(out, base, *c.where));
        }
    }
    // Teeth lose their colour.
    h_.Params()[kToothWhiten] = 100;
    const FloatImage white = Settle(1);
    EXPECT_LT(Mean(white, mouth, Chroma), 0.8 * Mean(base, mouth, Chroma));
}

TEST_F(BeautyEffect, SteadiesANoisyStillPhotoAndDoesNotSmearAPannedOne) {
    std::mt19937 random(7);
    // The comma operator renders a frame first, then builds the probe from it.
    const RegionProbe probe = (Settle(1), Probe());
    const auto skin = Select(probe, photo_, [](const PixelRegion& r) {
        return r.near >= 0.99f && r.mask0[0] > 0.9f && r.region < 1.5f;
    });
    FloatImage previousIn, previousOut;
    double inChange = 0, outChange = 0;
    const int frames = 40;
    for (int i = 0; i < frames; ++i) {
        const FloatImage in = WithNoise(photo_, random, 0.03f);
        h_.SetPicture(in);
        // The restart on frame 0 drops the history of the clean frame rendered for the probe.
        const FloatImage out = h_.RunFrame(1, i == 0);
        // The first 20 frames let the history settle. The sums then cover the same 20 frame pairs
        // for input and output, so they can be compared without dividing.
        if (i >= frames / 2) {
            inChange += MeanAbsDifference(in, previousIn, skin);
            outChange += MeanAbsDifference(out, previousOut, skin);
        }
        previousIn = in;
        previousOut = out;
    }
    EXPECT_LT(outChange, 0.35 * inChange);

    // Pan the clean photo by 2 pixels per frame under a tile that lags behind
    // at the first position, as a tracker's smoothed tile can: the face moves
    // inside its tile, and the history must follow it there. At the face's
    // edge the result must match a fresh frame of the final position.
    FloatImage shifted = photo_;
    FloatImage out;
    const int steps = 10;
    // Runs steps + 1 frames, from shift 0 to shift 20, so the first shows the face at its original
    // place.
    for (int i = 0; i <= steps; ++i) {
        const int dx = 2 * i;
        for (int y = 0; y < photo_.height; ++y)
            for (int x = 0; x < photo_.width; ++x)
                std::copy_n(photo_.At(std::clamp(x - dx, 0, photo_.width - 1), y), 4, shifted.At(x, y));
        h_.SetPicture(shifted);
        h_.Faces().Set(0, MoveFace(face_, float(dx), 0.f), FaceState{.speed = 2.f / 60.f, .tile = tile_});
        out = h_.RunFrame(1, i == 0);
    }
    // The same 20 pixels as the loop's last shift. `shifted` still holds that picture, so the
    // restarted frame differs from `out` only in having no past.
    const FaceLandmarks last = MoveFace(face_, 2.f * steps, 0.f);
    h_.Faces().Set(0, last, FaceState{.isNew = true, .speed = 2.f / 60.f, .tile = tile_});
    const FloatImage fresh = h_.RunFrame(1, true);
    const RegionProbe moved(h_.Renderer().Targets(), 0, tile_);
    const auto edge = Select(moved, shifted, [](const PixelRegion& r) { return r.near > 0.05f && r.near < 0.95f; });
    ASSERT_GT(edge.size(), 300u);
    const auto face = Select(moved, shifted, [](const PixelRegion& r) { return r.near > 0.99f; });
    // Measured: about 0.002 at the edge and 0.004 inside; a history read at the
    // wrong place (motion ignored) gives 0.014 and 0.042.
    EXPECT_LT(MeanAbsDifference(out, fresh, edge), 0.006);
    EXPECT_LT(MeanAbsDifference(out, fresh, face), 0.012);
}

TEST_F(BeautyEffect, FadesWithTheFaceOpacity) {
    h_.Params()[kBlurLevel] = 100;
    h_.Params()[kColorLevel] = 60;
    const FloatImage full = Settle();
    const RegionProbe probe = Probe();
    const auto face = Select(probe, photo_, [](const PixelRegion& r) { return r.near > 0.5f; });
    const double strength = MeanAbsDifference(full, photo_, face);
    // Also keeps the division below meaningful, as `strength` is its denominator.
    ASSERT_GT(strength, 0.01);

    h_.Faces().Set(0, face_, FaceState{.opacity = 0.5f});
    const FloatImage half = Settle(1);
    // Opacity must scale the change about linearly: at 0.5, between 0.4 and 0.6 of the full change
    // remains.
    EXPECT_NEAR(MeanAbsDifference(half, photo_, face) / strength, 0.5, 0.1);
    // Zero trust alone must remove the effect completely, even with opacity still at 0.5.
    h_.Faces().Set(0, face_, FaceState{.opacity = 0.5f, .trust = 0.f});
    EXPECT_EQ(ToBytes(Settle(1)), ToBytes(photo_));
    h_.Faces().Set(0, face_, FaceState{.opacity = 0.f});
    EXPECT_EQ(ToBytes(Settle(1)), ToBytes(photo_));
}

TEST_F(BeautyEffect, OverlappingFacesEachShowTheirOwnCompositeAndTheHigherSlotWins) {
    // A second, smaller copy of the face to the right, overlapping the first's tile.
    FloatImage two = photo_;
    const float scale = 0.8f;
    const int ox = 70, oy = 40;
    for (int y = 0; y < photo_.height; ++y)
        for (int x = 0; x < photo_.width; ++x) {
            // Maps each target pixel back to its source, scaling about (215, 140) and then moving
            // by (70, 40). Pixel (285, 180) reads (215, 140), and the copied window covers about x
            // 249 to 329 and y 132 to 228.
            const float sx = 215.f + (x - 215.f - ox) / scale, sy = 140.f + (y - 140.f - oy) / scale;
            if (sx > 170 && sx < 270 && sy > 80 && sy < 200) std::copy_n(photo_.At(int(sx), int(sy)), 4, two.At(x, y));
        }
    FaceLandmarks second = face_;
    // The forward form of the pixel mapping above. The two must agree, or the landmarks would miss
    // the copied face. Depth is scaled but not moved.
    for (auto& p : second.xyz) {
        p[0] = 215.f + ox + (p[0] - 215.f) * scale;
        p[1] = 140.f + oy + (p[1] - 140.f) * scale;
        p[2] *= scale;
    }
    float tile1[4];
    FaceTile(second, tile1);
    ASSERT_LT(std::fabs(tile1[0] - tile_[0]), 0.5f * (tile1[2] + tile_[2]));  // the tiles overlap

    h_.SetPicture(two);
    h_.Params()[kColorLevel] = 70;
    h_.Faces().Set(1, second, FaceState{});
    // Two rows are needed to include slot 1. The restart keeps this render and the two single-face
    // ones below independent of each other's history.
    const FloatImage both = Settle(3, 2, true);
    const RegionProbe probe0 = Probe();
    const RegionProbe probe1(h_.Renderer().Targets(), 1, tile1);

    // The second face stays in slot 1 when alone, so only the presence of the first differs
    // between the renders.
    h_.Faces().Clear(0);
    const FloatImage onlySecond = Settle(3, 2, true);
    h_.Faces().Set(0, face_, FaceState{});
    h_.Faces().Clear(1);
    const FloatImage onlyFirst = Settle(3, 2, true);

    std::vector<Pixel> secondPixels, firstOnly, overlap;
    for (int y = 0; y < two.height; ++y)
        for (int x = 0; x < two.width; ++x) {
            const bool on0 = probe0.At(x + 0.5f, y + 0.5f).near > 0.01f;
            const bool on1 = probe1.At(x + 0.5f, y + 0.5f).near > 0.01f;
            if (on1) secondPixels.push_back({x, y});
            // Pixels merely close to the second face are dropped too, so this list holds only what
            // the first face alone should decide.
            if (on0 && !on1 && probe1.NearAround(x + 0.5f, y + 0.5f) <= 0.f) firstOnly.push_back({x, y});
            if (on0 && on1) overlap.push_back({x, y});
        }
    // secondPixels includes the overlap, so its comparison below is what shows slot 1 winning.
    // Without enough shared pixels it would show nothing about order.
    ASSERT_GT(overlap.size(), 200u);
    EXPECT_LT(MeanAbsDifference(both, onlySecond, secondPixels), 1e-3);
    EXPECT_LT(MeanAbsDifference(both, onlyFirst, firstOnly), 1e-3);
}
