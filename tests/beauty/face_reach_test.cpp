// The tile denoise and the guided filter work only where a face pixel can
// reach, and the composite draws only the cells of a tile where it can keep a
// pixel: the picture, and every map a face pixel reads, must come out exactly
// as when all three work over whole tiles. Two renderers take the same frames,
// one of them told to work on whole tiles, over a noisy photo whose face pans
// inside a lagging tile (histories read along the motion) at the strongest
// smoothing (the guided filter's widest reach), and with the face shape
// pulled hard (the warp reaching out of the face).
#include <algorithm>
#include <random>

#include "tests/support/beauty_harness.h"
#include "tests/support/gl_test.h"
#include "tests/support/test_seam.h"

namespace {

struct ReachCase {
    const char* name;
    float scale;      // face size against the photo's
    float blurLevel;  // "Blur Level": the guided filter's radius
    bool strongShape; // the shape controls at their strongest, else all at 0
};

// Tile texels (tile resolution) where slot 0's face raster is drawn.
std::vector<bool> DrawnTexels(const FaceSlotTargets& targets) {
    const std::vector<float> ras0 = ReadTextureRGBA(targets.raster.Texture(0), kTileRes, kTileRes * targets.rows);
    std::vector<bool> drawn(size_t(kTileRes) * kTileRes);
    for (size_t i = 0; i < drawn.size(); ++i) drawn[i] = ras0[4 * i + 2] > 0.f;
    return drawn;
}

// Texels of an attachment, slot 0 only, that differ where `read` holds.
int Differences(const RenderTarget& a, const RenderTarget& b, int attachment, const std::vector<bool>& read) {
    const std::vector<float> x = ReadTextureRGBA(a.Texture(attachment), a.width, a.height);
    const std::vector<float> y = ReadTextureRGBA(b.Texture(attachment), b.width, b.height);
    int differing = 0;
    for (int i = 0; i < int(read.size()); ++i)
        if (read[size_t(i)] && !std::equal(&x[4 * size_t(i)], &x[4 * size_t(i) + 4], &y[4 * size_t(i)]))
            differing += 1;
    return differing;
}

// The texels of a grid at res that a filtered lookup at a drawn tile texel can
// touch: those whose footprint holds or borders a drawn one.
std::vector<bool> ReadAt(const std::vector<bool>& drawn, int res) {
    const int down = kTileRes / res;
    std::vector<bool> read(size_t(res) * res, false);
    for (int y = 0; y < kTileRes; ++y)
        for (int x = 0; x < kTileRes; ++x) {
            if (!drawn[size_t(y) * kTileRes + x]) continue;
            for (int j = -1; j <= 1; ++j)
                for (int i = -1; i <= 1; ++i) {
                    const int cx = std::clamp((x + i * down) / down, 0, res - 1);
                    const int cy = std::clamp((y + j * down) / down, 0, res - 1);
                    read[size_t(cy) * res + cx] = true;
                }
        }
    return read;
}

}  // namespace

class BeautyTileReach : public GlTest, public ::testing::WithParamInterface<ReachCase> {};

TEST_P(BeautyTileReach, FacePixelsAndTheMapsTheyReadMatchWholeTileWork) {
    const ReachCase c = GetParam();
    FloatImage photo;
    ASSERT_TRUE(LoadImage(TestDataPath("astronaut.png"), photo));
    const FaceLandmarks face = MoveFace(FitFace(AstronautAnchors()), 0.f, 0.f, c.scale);
    float tile[4];
    FaceTile(face, tile);

    // strips: the lean passes as a context without large point sprites draws them.
    BeautyHarness lean, whole, strips;
    ASSERT_TRUE(lean.Create(photo, 2));
    ASSERT_TRUE(whole.Create(photo, 2));
    ASSERT_TRUE(strips.Create(photo, 2));
    TestSeam::WorkOnWholeTiles(whole.Renderer(), true);
    std::mt19937 random(11);
    for (BeautyHarness* h : {&lean, &whole, &strips}) {
        h->Params()[kBlurLevel] = c.blurLevel;
        h->UseShape(true);
        for (uint32_t k : kShapeParams)
            h->Params()[k] = c.strongShape ? (kParamTable[k].minimum < 0.f ? -50.f : 100.f) : 0.f;
    }
    for (int i = 0; i < 8; ++i) {
        // The face pans 3 pixels a frame under a tile that stays put; fresh grain every frame.
        const FaceLandmarks moved = MoveFace(face, 3.f * float(i), 0.f);
        FloatImage shifted = photo;
        for (int y = 0; y < photo.height; ++y)
            for (int x = 0; x < photo.width; ++x)
                std::copy_n(photo.At(std::clamp(x - 3 * i, 0, photo.width - 1), y), 4, shifted.At(x, y));
        const FloatImage picture = WithNoise(shifted, random, 0.02f);
        for (BeautyHarness* h : {&lean, &whole, &strips}) {
            h->SetPicture(picture);
            h->Faces().Set(0, moved, FaceState{.speed = 3.f / 60.f, .tile = tile});
        }
        const FloatImage a = lean.RunFrame(1, i == 0);
        const FloatImage b = whole.RunFrame(1, i == 0);
        TestSeam::RefusePoints(true);
        const FloatImage d = strips.RunFrame(1, i == 0);
        TestSeam::RefusePoints(false);
        ASSERT_EQ(ToBytes(a), ToBytes(b)) << c.name << ", frame " << i;
        ASSERT_EQ(ToBytes(a), ToBytes(d)) << c.name << ", frame " << i << ", drawn as strips";

        const FaceSlotTargets& ta = lean.Renderer().Targets();
        const FaceSlotTargets& tb = whole.Renderer().Targets();
        const std::vector<bool> drawn = DrawnTexels(ta);
        const std::vector<bool> readTile = ReadAt(drawn, kTileRes);
        const std::vector<bool> readFilter = ReadAt(drawn, kFilterRes);
        for (int k = 0; k < 2; ++k)
            EXPECT_EQ(Differences(ta.DenoiseCurrent(), tb.DenoiseCurrent(), k, readTile), 0)
                << c.name << ", frame " << i << ", denoise attachment " << k;
        for (int k = 0; k < 2; ++k)
            EXPECT_EQ(Differences(ta.CoefficientsCurrent(), tb.CoefficientsCurrent(), k, readFilter), 0)
                << c.name << ", frame " << i << ", coefficient attachment " << k;
        EXPECT_EQ(Differences(ta.SkinModelCurrent(), tb.SkinModelCurrent(), 0, std::vector<bool>(kSkinModelTexels, true)),
                  0)
            << c.name << ", frame " << i << ", skin model";
    }
    // The lean renderer did leave some of the tile out (else this test shows nothing).
    const std::vector<float> reach =
        ReadTextureRGBA(lean.Renderer().Targets().reach.Texture(0), kReachRes, kReachRes * 2);
    const std::vector<float> cells =
        ReadTextureRGBA(lean.Renderer().Targets().reachCells.Texture(0), kReachRes, kReachRes * 2);
    int inReach = 0, composited = 0;
    for (int i = 0; i < kReachRes * kReachRes; ++i) {
        inReach += reach[4 * size_t(i)] > 0.5f ? 1 : 0;
        composited += cells[4 * size_t(i) + 1] > 0.5f ? 1 : 0;
    }
    EXPECT_LT(inReach, kReachRes * kReachRes) << c.name;
    EXPECT_GT(inReach, 0) << c.name;
    EXPECT_LT(composited, kReachRes * kReachRes) << c.name;
    EXPECT_GT(composited, 0) << c.name;
    lean.Release();
    whole.Release();
    strips.Release();
}

namespace {
const char* const kCaseNames[] = {"CloseUpStrongestSmoothing", "SmallFaceDefaultSmoothing", "CloseUpStrongestShape"};
}  // namespace

INSTANTIATE_TEST_SUITE_P(Cases, BeautyTileReach,
                         ::testing::Values(ReachCase{"close-up, strongest smoothing", 1.f, 100.f, false},
                                           ReachCase{"small face, default smoothing", 0.35f, 70.f, false},
                                           ReachCase{"close-up, strongest shape", 1.f, 55.f, true}),
                         [](const ::testing::TestParamInfo<ReachCase>& info) {
                             return std::string(kCaseNames[info.index]);
                         });
