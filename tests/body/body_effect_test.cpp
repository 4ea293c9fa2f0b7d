// "All Skin" as a host runs it: Velvora.so through plugMain on real photos,
// the person mask from the real segmentation network, the body skin drawn by
// the output pass and the composite. Where the person is comes from the
// instance's own mask.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "beauty/output_pass.h"
#include "body/body_skin.h"
#include "face/face_tables.h"
#include "face/face_tracker.h"
#include "gpu/gl.h"
#include "gpu/render_target.h"
#include "plugin/param_table.h"
#include "tests/support/effect_instance.h"
#include "tests/support/float_image.h"
#include "tests/support/picture_measures.h"
#include "tests/support/photo_effect.h"
#include "tests/support/test_seam.h"

namespace {

constexpr int kMaskW = BodySkin::kViewWidth;
constexpr int kMaskH = BodySkin::kViewHeight;

// Where the instance's person mask can reach: a picture pixel counts as
// outside when every mask texel around its view point (latest, previous and
// face area) is below the level from which the body path treats a pixel as
// part of a person.
struct PersonMask {
    static constexpr float kPersonFrom = 0.45f;
    std::vector<float> texels;  // 256 x 145 RGBA
    const float* At(int x, int y) const { return &texels[(size_t(y) * kMaskW + x) * 4]; }

    bool Outside(float px, float py) const {
        const float* roi = At(0, kMaskH);
        const float rot = At(1, kMaskH)[0];
        const float dx = px - roi[0], dy = py - roi[1];
        const float c = std::cos(-rot), s = std::sin(-rot);
        const float u = (c * dx - s * dy) / roi[2] + 0.5f, v = (s * dx + c * dy) / roi[3] + 0.5f;
        if (u < 0.f || u > 1.f || v < 0.f || v > 1.f) return true;
        const int tx = int(u * kMaskW), ty = int(v * kMaskH);
        for (int j = -2; j <= 2; ++j)
            for (int i = -2; i <= 2; ++i) {
                const float* m = At(std::clamp(tx + i, 0, kMaskW - 1), std::clamp(ty + j, 0, kMaskH - 1));
                if (std::max({m[0], m[1], m[2]}) >= kPersonFrom) return false;
            }
        return true;
    }
};

}  // namespace

class BodyEffect : public PhotoEffect {
protected:
    PersonMask Mask() const {
        return {ReadTextureRGBA(EffectBody(effect_).MaskTexture(), kMaskW, kMaskH + 1)};
    }
};

TEST_F(BodyEffect, ChangesNothingOutsideThePersonMask) {
    ASSERT_NO_FATAL_FAILURE(Open("astronaut.png"));
    plugin_.SetParam(effect_, kBlurLevel, 100.f);
    plugin_.SetParam(effect_, kColorLevel, 100.f);
    plugin_.SetParam(effect_, kRedLevel, 60.f);
    const FloatImage out = Frames(12);
    ASSERT_TRUE(EffectBody(effect_).MaskValid());
    const PersonMask mask = Mask();
    ASSERT_GT(mask.At(1, kMaskH)[1], 0.5f) << "no person mask after 12 frames";

    // The face tiles: the composite's own business.
    const std::vector<float> faces = ReadTextureRGBA(EffectTracker(effect_).FaceTexture(), FaceCol::kWidth, kFaceSlots);
    auto inFaceTile = [&faces](float x, float y) {
        for (int b = 0; b < kFaceSlots; ++b) {
            const float* tile = &faces[size_t(b * FaceCol::kWidth + FaceCol::kTile) * 4];
            if (faces[size_t(b * FaceCol::kWidth + FaceCol::kState) * 4] > 0.5f &&
                std::max(std::fabs(x - tile[0]), std::fabs(y - tile[1])) < 0.75f * tile[2])
                return true;
        }
        return false;
    };
    const auto in = ToBytes(photo_), result = ToBytes(out);
    int outside = 0, changedOutside = 0, changedInside = 0;
    for (int y = 0; y < photo_.height; ++y)
        for (int x = 0; x < photo_.width; ++x) {
            const size_t k = 4 * (size_t(y) * photo_.width + x);
            const bool changed = !std::equal(&result[k], &result[k + 4], &in[k]);
            if (inFaceTile(x + 0.5f, y + 0.5f)) continue;
            if (mask.Outside(x + 0.5f, y + 0.5f)) {
                outside += 1;
                changedOutside += changed;
            } else {
                changedInside += changed;
            }
        }
    std::printf("outside the person mask: %d pixels, %d changed; inside (beyond the face): %d changed\n", outside,
                changedOutside, changedInside);
    EXPECT_GT(outside, photo_.width * photo_.height / 10);
    EXPECT_EQ(changedOutside, 0);
    // Beyond her face the astronaut shows little skin (the orange suit is not):
    // the neck below the face tile and the skin at its edges.
    EXPECT_GT(changedInside, 500);
}

TEST_F(BodyEffect, SmoothsTheSkinOfAHeadWithoutATrackedFace) {
    // Mouth, chin and neck with the eyes cut away: no face for the face AI,
    // the skin is the body path's alone.
    ASSERT_NO_FATAL_FAILURE(Open("astronaut_chin_320x180.png"));
    std::vector<Pixel> chin;
    for (int y = 4; y < 22; ++y)
        for (int x = 125; x < 165; ++x) chin.push_back({x, y});
    plugin_.SetParam(effect_, kAllSkin, 0.f);
    const FloatImage off = Frames(12);
    plugin_.SetParam(effect_, kAllSkin, 1.f);
    const FloatImage on = Frames(12);
    std::printf("chin high-frequency energy: photo %.3g, All Skin off %.3g, on %.3g\n", HighFrequency(photo_, chin),
                HighFrequency(off, chin), HighFrequency(on, chin));
    EXPECT_EQ(EffectTracker(effect_).FaceCount(), 0) << "the face AI found a face: the skin is not the body path's alone";
    EXPECT_LT(HighFrequency(on, chin), 0.7 * HighFrequency(off, chin));
}

TEST_F(BodyEffect, WhitensTheNeckWithTheFace) {
    // Just above the jaw line, and the neck below it: on the astronaut a strip
    // above the black collar, inside the face's own ring; on Grace Hopper a
    // long neck down to the white collar, mostly beyond it.
    struct Case {
        const char* photo;
        int chin[4], neck[4];  // x0, y0, x1, y1, inclusive
        double least;          // how much smaller the step must get (little where the face's ring covers the neck)
    };
    const Case cases[] = {
        {"astronaut.png", {212, 166, 238, 172}, {203, 179, 247, 186}, 0.003},
        {"grace_hopper.png", {240, 310, 290, 322}, {230, 348, 295, 378}, 0.02},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.photo);
        ASSERT_NO_FATAL_FAILURE(Open(c.photo));
        std::vector<Pixel> chin, neck;
        for (int y = c.chin[1]; y <= c.chin[3]; ++y)
            for (int x = c.chin[0]; x <= c.chin[2]; ++x) chin.push_back({x, y});
        for (int y = c.neck[1]; y <= c.neck[3]; ++y)
            for (int x = c.neck[0]; x <= c.neck[2]; ++x) neck.push_back({x, y});
        plugin_.SetParam(effect_, kColorLevel, 100.f);
        plugin_.SetParam(effect_, kAllSkin, 0.f);
        const FloatImage off = Frames(12);
        plugin_.SetParam(effect_, kAllSkin, 1.f);
        const FloatImage on = Frames(12);
        auto step = [&](const FloatImage& p) { return Mean(p, chin, Luma) - Mean(p, neck, Luma); };
        std::printf("%s: jaw luma step with Color Level 100: photo %.4f, All Skin off %.4f, on %.4f; neck luma %.4f, "
                    "%.4f, %.4f\n",
                    c.photo, step(photo_), step(off), step(on), Mean(photo_, neck, Luma), Mean(off, neck, Luma),
                    Mean(on, neck, Luma));
        EXPECT_LT(step(on), step(off) - c.least);
        Close();
    }
}

TEST_F(BodyEffect, PictureWithoutAPersonStaysAsItIs) {
    // A launch pad at dusk with lamps of skin-like colour, nobody there.
    ASSERT_NO_FATAL_FAILURE(Open("rocket.png"));
    plugin_.SetParam(effect_, kBlurLevel, 100.f);
    plugin_.SetParam(effect_, kColorLevel, 100.f);
    const FloatImage out = Frames(12);
    EXPECT_TRUE(EffectBody(effect_).MaskValid());
    EXPECT_EQ(ToBytes(out), ToBytes(photo_));
}

TEST_F(BodyEffect, SkinColouredThingsTheNetworkTakesForAPersonKeepTheirTexture) {
    // No person: the network still calls the cup a person and the wooden
    // table half one. Wood and saucer keep every pixel; only where the network
    // is sure and the colour is smooth skin tone (the crema) may anything move.
    ASSERT_NO_FATAL_FAILURE(Open("coffee.png"));
    std::vector<Pixel> wood;
    for (int y = 110; y < 190; ++y)
        for (int x = 5; x < 35; ++x) wood.push_back({x, y});
    for (int y = 40; y < 190; ++y)
        for (int x = 250; x < 292; ++x) wood.push_back({x, y});
    plugin_.SetParam(effect_, kBlurLevel, 100.f);
    plugin_.SetParam(effect_, kSmoothModel, 1.f);
    const FloatImage out = Frames(12);
    ASSERT_TRUE(EffectBody(effect_).MaskValid());
    const PersonMask mask = Mask();
    const auto in = ToBytes(photo_), result = ToBytes(out);
    auto changed = [&](int x, int y) {
        const size_t k = 4 * (size_t(y) * photo_.width + x);
        return !std::equal(&result[k], &result[k + 4], &in[k]);
    };
    int changedWood = 0, outside = 0, changedOutside = 0, changedAll = 0;
    for (const Pixel& q : wood) changedWood += changed(q.x, q.y);
    for (int y = 0; y < photo_.height; ++y)
        for (int x = 0; x < photo_.width; ++x) {
            changedAll += changed(x, y);
            if (!mask.Outside(x + 0.5f, y + 0.5f)) continue;
            outside += 1;
            changedOutside += changed(x, y);
        }
    std::printf("coffee at strong smoothing: %d of %d pixels changed; wood %d of %zu; outside the sure person mask "
                "%d of %d; wood high-frequency energy %.3g -> %.3g\n",
                changedAll, photo_.width * photo_.height, changedWood, wood.size(), changedOutside, outside,
                HighFrequency(photo_, wood), HighFrequency(out, wood));
    EXPECT_EQ(changedWood, 0);
    EXPECT_EQ(changedOutside, 0);
    EXPECT_LT(changedAll, photo_.width * photo_.height / 8);
}

TEST_F(BodyEffect, NothingIsWhitenedBeforeAFaceHasBeenSeen) {
    // The cup's cream-white inside and the crema have the colours of light and
    // tan skin, and the network takes the cup for a person: without a face
    // there is no person's skin to match, so whitening and rosy tone wait.
    ASSERT_NO_FATAL_FAILURE(Open("coffee.png"));
    plugin_.SetParam(effect_, kBlurLevel, 0.f);
    plugin_.SetParam(effect_, kColorLevel, 100.f);
    plugin_.SetParam(effect_, kRedLevel, 100.f);
    const FloatImage out = Frames(12);
    ASSERT_TRUE(EffectBody(effect_).MaskValid());
    EXPECT_EQ(ToBytes(out), ToBytes(photo_));
}

TEST_F(BodyEffect, LightBrownHairKeepsItsStrandsAndShadeAtStrongSettings) {
    ASSERT_NO_FATAL_FAILURE(Open("astronaut.png"));
    std::vector<Pixel> hair;  // the top of the head, above the face's own area
    for (int y = 15; y < 45; ++y)
        for (int x = 200; x < 300; ++x) hair.push_back({x, y});
    plugin_.SetParam(effect_, kBlurLevel, 100.f);
    plugin_.SetParam(effect_, kSmoothModel, 1.f);
    plugin_.SetParam(effect_, kColorLevel, 100.f);
    plugin_.SetParam(effect_, kAllSkin, 0.f);
    const FloatImage off = Frames(12);
    plugin_.SetParam(effect_, kAllSkin, 1.f);
    const FloatImage on = Frames(12);
    std::printf("hair at Blur Level 100, Smooth Model 1, Color Level 100: high-frequency energy photo %.3g, All Skin "
                "off %.3g, on %.3g; luma %.4f, %.4f, %.4f\n",
                HighFrequency(photo_, hair), HighFrequency(off, hair), HighFrequency(on, hair), Mean(photo_, hair, Luma),
                Mean(off, hair, Luma), Mean(on, hair, Luma));
    EXPECT_GT(HighFrequency(on, hair), 0.9 * HighFrequency(off, hair));
    // Blond hair has skin's hue and brightness: it must not be whitened either.
    EXPECT_LT(std::fabs(Mean(on, hair, Luma) - Mean(off, hair, Luma)), 0.01);
}

namespace {

// Lit pixels of saturated orange or tan cloth inside a box of a photo: skin's
// hue and brightness, about twice the saturation of the skin of a face.
std::vector<Pixel> OrangeCloth(const FloatImage& photo, int x0, int y0, int x1, int y1) {
    std::vector<Pixel> cloth;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const float* c = photo.At(x, y);
            const float luma = Luma(c);
            const float cb = -0.168736f * c[0] - 0.331264f * c[1] + 0.5f * c[2];
            const float cr = 0.5f * c[0] - 0.418688f * c[1] - 0.081312f * c[2];
            const float hue = std::atan2(cr, cb) * 57.29578f;
            if (luma > 0.5f && std::hypot(cb, cr) / luma > 0.25f && hue > 110.f && hue < 150.f)
                cloth.push_back({x, y});
        }
    return cloth;
}

// The largest change of any colour channel at each pixel, in levels of 255.
std::vector<float> LevelsChanged(const FloatImage& a, const FloatImage& b, const std::vector<Pixel>& pixels) {
    std::vector<float> levels;
    for (const Pixel& q : pixels) {
        float d = 0.f;
        for (int c = 0; c < 3; ++c) d = std::max(d, std::fabs(a.At(q.x, q.y)[c] - b.At(q.x, q.y)[c]) * 255.f);
        levels.push_back(d);
    }
    std::sort(levels.begin(), levels.end());
    return levels;
}

}  // namespace

TEST_F(BodyEffect, OrangeSuitStaysAsItIsWhileTheNeckIsToned) {
    // The astronaut's suit has the hue of skin, and its lit parts skin's
    // brightness; only its saturation tells it apart. The neck below the jaw
    // must still be whitened with the face.
    struct Case {
        const char* name;
        float blur, model, color, red;
    };
    const Case cases[] = {
        {"defaults", 55.f, 0.f, 0.f, 0.f},
        {"Color Level 100", 55.f, 0.f, 100.f, 0.f},
        {"strong: Blur 100, Smooth Model 1, Color 100, Red 60", 100.f, 1.f, 100.f, 60.f},
    };
    ASSERT_NO_FATAL_FAILURE(Open("astronaut.png"));
    const std::vector<Pixel> suit = OrangeCloth(photo_, 20, 250, 360, 505);
    std::vector<Pixel> neck;
    for (int y = 179; y <= 186; ++y)
        for (int x = 203; x <= 247; ++x) neck.push_back({x, y});
    ASSERT_GT(suit.size(), 5000u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plugin_.SetParam(effect_, kBlurLevel, c.blur);
        plugin_.SetParam(effect_, kSmoothModel, c.model);
        plugin_.SetParam(effect_, kColorLevel, c.color);
        plugin_.SetParam(effect_, kRedLevel, c.red);
        plugin_.SetParam(effect_, kAllSkin, 0.f);
        const FloatImage off = Frames(12);
        plugin_.SetParam(effect_, kAllSkin, 1.f);
        const FloatImage on = Frames(12);
        const std::vector<float> levels = LevelsChanged(photo_, on, suit);
        double mean = 0.0;
        for (float l : levels) mean += l / levels.size();
        const float p99 = levels[levels.size() * 99 / 100];
        const double neckOn = Mean(on, neck, Luma) - Mean(photo_, neck, Luma);
        const double neckOff = Mean(off, neck, Luma) - Mean(photo_, neck, Luma);
        std::printf("%s: lit suit (%zu pixels) changed by %.2f levels on average, 99th percentile %.1f, most %.1f; "
                    "neck luma change All Skin off %+.4f, on %+.4f\n",
                    c.name, suit.size(), mean, p99, levels.back(), neckOff, neckOn);
        EXPECT_LT(mean, 1.0);
        EXPECT_LE(p99, 4.f);
        // (Here the neck lies in the face's own ring as well: the body path must
        // not take back what the face path gives it.)
        if (c.color > 0.f) {
            EXPECT_GT(neckOn, 0.05);
            EXPECT_GT(neckOn, neckOff - 0.005);
        }
    }
}

// The output pass copies the picture by a blit, runs its full program only on
// the cells the body path may touch and draws nothing on cells the composite
// covers whole: frame by frame the picture must be byte for byte that of an
// instance whose output pass runs its full program over every cell, on a
// close-up (the face covers many cells) and a group of four.
TEST_F(BodyEffect, OutputPassLeavesToTheCompositeWhatItCovers) {
    for (const char* name : {"astronaut.png", "group_four_1280x720.png"}) {
        Open(name);
        FFInstanceID reference = Instantiate(photo_.width, photo_.height);
        ASSERT_NE(reference, nullptr);
        TestSeam::DrawEveryCell(EffectOutputPass(reference), true);
        RenderTarget referenceHost;
        ASSERT_TRUE(referenceHost.Create(photo_.width, photo_.height, GL_RGBA8, false, 1));
        const GLuint input = UploadImage(photo_);
        const FFGLTextureStruct texture{FFUInt32(photo_.width), FFUInt32(photo_.height), FFUInt32(photo_.width),
                                        FFUInt32(photo_.height), input};
        int coveredCells = 0;
        for (int i = 0; i < 14; ++i) {
            std::vector<unsigned char> bytes[2];
            for (int k = 0; k < 2; ++k) {
                FFInstanceID instance = k == 0 ? effect_ : reference;
                const RenderTarget& target = k == 0 ? host_ : referenceHost;
                glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
                glViewport(0, 0, photo_.width, photo_.height);
                plugin_.SetTime(instance, i / 30.0);
                ASSERT_EQ(plugin_.Process(instance, &texture, target.framebuffer), FF_SUCCESS);
                bytes[k] = ToBytes(ReadImage(target.Texture(0), photo_.width, photo_.height));
            }
            ASSERT_EQ(bytes[0], bytes[1]) << name << ", frame " << i;
            const RenderTarget& marks = EffectOutputPass(effect_).CellMarks();
            if (marks.Exists()) {
                coveredCells = 0;
                const std::vector<float> m = ReadTextureRGBA(marks.Texture(0), marks.width, marks.height);
                for (size_t t = 0; t < m.size(); t += 4) coveredCells += m[t + 1] > 0.5f ? 1 : 0;
            }
        }
        // The composite did cover cells (else this shows nothing).
        EXPECT_GT(coveredCells, 3) << name;
        glDeleteTextures(1, &input);
        referenceHost.Release();
        Deinstantiate(reference);
        Close();
    }
}
