// The per-face skin model learnt from a real photo: this person's skin colour,
// and the camera noise measured from pictures with known added noise.
#include <cmath>
#include <random>

#include "tests/support/beauty_harness.h"
#include "tests/support/gl_test.h"

class SkinModelPasses : public GlTest {
protected:
    std::vector<float> Model(BeautyHarness& h) {
        const uint32_t texture = h.Renderer().SkinModelTexture();
        if (texture == 0) return {};
        return ReadTextureRGBA(texture, 3, h.Renderer().Slots());
    }
};

TEST_F(SkinModelPasses, LearnsTheSkinColourOnlyFromATrustedMeshAndMeasuresCameraNoise) {
    FloatImage photo;
    ASSERT_TRUE(LoadImage(TestDataPath("astronaut.png"), photo));
    BeautyHarness h;
    ASSERT_TRUE(h.Create(photo, 2));
    const FaceLandmarks face = FitFace(AstronautAnchors());

    // A doubtful mesh teaches nothing.
    h.Faces().Set(0, face, FaceState{.isNew = true, .trust = 0.4f});
    h.RunFrame(1);
    std::vector<float> model = Model(h);
    ASSERT_EQ(model.size(), 3u * 2 * 4);
    EXPECT_EQ(model[3], 0.f);

    // Trusted: a model by the next scheduled update (at most four frames on).
    // Skin is bright, warm and reddish: Cr above Cb.
    h.Faces().Set(0, face, FaceState{});
    for (int i = 0; i < 5; ++i) h.RunFrame(1);
    model = Model(h);
    EXPECT_EQ(model[3], 1.f);
    EXPECT_GT(model[2], 0.4f);   // mean luma
    EXPECT_LT(model[2], 0.95f);
    EXPECT_LT(model[0], 0.f);    // Cb / Y
    EXPECT_GT(model[1], 0.05f);  // Cr / Y
    EXPECT_GT(model[7], 20.f);   // skin weight seen
    EXPECT_EQ(std::vector<float>(model.begin() + 12, model.end()), std::vector<float>(12, 0.f));  // slot 1 empty

    // Camera noise from fresh noise each frame: the luma sigma follows the
    // added noise (relative to the square root of luma) and is far above a
    // clean picture's.
    std::mt19937 random(3);
    float sigmas[2];
    int k = 0;
    for (float added : {0.f, 0.04f}) {
        h.RunFrame(1, true);
        for (int i = 0; i < 12; ++i) {
            h.SetPicture(WithNoise(photo, random, added));
            h.RunFrame(1);
        }
        model = Model(h);
        ASSERT_EQ(model[11], 1.f) << "noise measured";
        sigmas[k++] = model[9];
    }
    // Luma noise of independent channel noise is 0.668 of it; skin luma about 0.65.
    const float expected = 0.668f * 0.04f / std::sqrt(0.65f);
    EXPECT_GT(sigmas[1], 0.6f * expected);
    EXPECT_LT(sigmas[1], 1.6f * expected);
    EXPECT_GT(sigmas[1], 3.f * sigmas[0]);
    h.Release();
}
