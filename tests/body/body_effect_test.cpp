// "All Skin" as a host runs it: Velvora.so through plugMain on real photos,
// the person mask from the real segmentation network, the body skin drawn by
// the output pass and the composite. Where the person is comes from the
// instance's own mask.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "body/body_skin.h"
#include "face/face_tables.h"
#include "face/face_tracker.h"
#include "gpu/gl.h"
#include "gpu/render_target.h"
#include "plugin/param_table.h"
#include "tests/support/effect_instance.h"
#include "tests/support/float_image.h"
#include "tests/support/picture_measures.h"
#include "tests/support/plugin_test.h"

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

class BodyEffect : public PluginTest {
protected:
    void Open(const char* photo) {
        ASSERT_TRUE(LoadImage(TestDataPath(photo), photo_));
        ASSERT_TRUE(host_.Create(photo_.width, photo_.height, GL_RGBA8, false, 1));
        effect_ = Instantiate(photo_.width, photo_.height);
        ASSERT_NE(effect_, nullptr);
    }
    void TearDown() override {
        host_.Destroy();
        PluginTest::TearDown();
    }

    // Camera frames at 30 frames per second through plugMain; the last result.
    FloatImage Frames(int count) {
        const GLuint input = UploadImage(photo_);
        const FFGLTextureStruct texture{FFUInt32(photo_.width), FFUInt32(photo_.height), FFUInt32(photo_.width),
                                        FFUInt32(photo_.height), input};
        for (int i = 0; i < count; ++i) {
            glBindFramebuffer(GL_FRAMEBUFFER, host_.framebuffer);
            glViewport(0, 0, photo_.width, photo_.height);
            plugin_.SetTime(effect_, frames_++ / 30.0);
            EXPECT_EQ(plugin_.Process(effect_, &texture, host_.framebuffer), FF_SUCCESS);
        }
        glDeleteTextures(1, &input);
        return ReadImage(host_.Texture(0), photo_.width, photo_.height);
    }
    PersonMask Mask() const {
        return {ReadTextureRGBA(EffectBody(effect_).MaskTexture(), kMaskW, kMaskH + 1)};
    }

    FloatImage photo_;
    RenderTarget host_;
    FFInstanceID effect_ = nullptr;
    int frames_ = 0;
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
    EXPECT_GT(changedInside, 1000);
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
    ASSERT_NO_FATAL_FAILURE(Open("astronaut.png"));
    // Just above the jaw line, and the neck below it above the black collar.
    std::vector<Pixel> chin, neck;
    for (int y = 166; y <= 172; ++y)
        for (int x = 212; x <= 238; ++x) chin.push_back({x, y});
    for (int y = 179; y <= 186; ++y)
        for (int x = 203; x <= 247; ++x) neck.push_back({x, y});
    plugin_.SetParam(effect_, kColorLevel, 100.f);
    plugin_.SetParam(effect_, kAllSkin, 0.f);
    const FloatImage off = Frames(12);
    plugin_.SetParam(effect_, kAllSkin, 1.f);
    const FloatImage on = Frames(12);
    auto step = [&](const FloatImage& p) { return Mean(p, chin, Luma) - Mean(p, neck, Luma); };
    std::printf("jaw luma step with Color Level 100: photo %.4f, All Skin off %.4f, on %.4f; neck luma %.4f, %.4f, "
                "%.4f\n",
                step(photo_), step(off), step(on), Mean(photo_, neck, Luma), Mean(off, neck, Luma), Mean(on, neck, Luma));
    EXPECT_LT(step(on), step(off) - 0.005);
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

TEST_F(BodyEffect, LightBrownHairKeepsItsStrandsAtStrongSmoothing) {
    ASSERT_NO_FATAL_FAILURE(Open("astronaut.png"));
    std::vector<Pixel> hair;  // the top of the head, above the face's own area
    for (int y = 15; y < 45; ++y)
        for (int x = 200; x < 300; ++x) hair.push_back({x, y});
    plugin_.SetParam(effect_, kBlurLevel, 100.f);
    plugin_.SetParam(effect_, kSmoothModel, 1.f);
    plugin_.SetParam(effect_, kAllSkin, 0.f);
    const FloatImage off = Frames(12);
    plugin_.SetParam(effect_, kAllSkin, 1.f);
    const FloatImage on = Frames(12);
    std::printf("hair high-frequency energy at Blur Level 100, Smooth Model 1: photo %.3g, All Skin off %.3g, on %.3g\n",
                HighFrequency(photo_, hair), HighFrequency(off, hair), HighFrequency(on, hair));
    EXPECT_GT(HighFrequency(on, hair), 0.9 * HighFrequency(off, hair));
}
