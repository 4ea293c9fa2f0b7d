// The face mesh and region masks as data, and the region raster they feed:
// slot bands, the open mouth, motion vectors.
#include <cmath>

#include "beauty/face_mesh.h"
#include "beauty/region_masks.h"
#include "face/canonical_face.h"
#include "tests/support/beauty_harness.h"
#include "tests/support/gl_test.h"

namespace {

// Region mask value at the canonical texture coordinate halfway between two
// landmarks (the same one twice for the landmark itself).
float MaskAt(int layer, int channel, int a, int b) {
    const CanonicalFace& canon = CanonicalFace::Get();
    const float fu = a < 0 ? b / 1000.f : 0.5f * (canon.U(a) + canon.U(b));
    const float fv = a < 0 ? -a / 1000.f : 0.5f * (canon.V(a) + canon.V(b));
    const int u = std::min(int(fu * kMaskSize), kMaskSize - 1);
    const int v = std::min(int(fv * kMaskSize), kMaskSize - 1);
    return RegionMaskLayer(layer)[4 * (v * kMaskSize + u) + channel] / 255.f;
}

}  // namespace

TEST(FaceMeshData, FollowsTheCanonicalConventionsAndRanges) {
    const float* v = FaceMeshVertices();
    const uint16_t* index = FaceMeshIndices();
    ASSERT_NE(v, nullptr);
    ASSERT_NE(index, nullptr);
    auto vertex = [&](int i) { return v + 9 * i; };
    // Landmark 1 (nose tip): kind 0, near 1, v upwards, y down, z away from the viewer.
    const float nose[9] = {0, 1, 1, 1, 0.500026f, 0.452513f, 0, 1.12687f, -7.4756f};
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(vertex(1)[k], nose[k], 1e-4f) << k;
    EXPECT_NEAR(vertex(152)[5], 0.045547f, 1e-5f);
    // Ring: outline landmarks with near 0, widest under the chin (entry 18 is 152).
    EXPECT_EQ(vertex(468)[0], 1.f);
    EXPECT_EQ(vertex(468)[1], 10.f);
    EXPECT_EQ(vertex(468 + 18)[1], 152.f);
    EXPECT_FLOAT_EQ(vertex(468 + 18)[2], 1.7f);
    EXPECT_EQ(vertex(468)[3], 0.f);
    EXPECT_EQ(vertex(504)[0], 2.f);
    EXPECT_NEAR(vertex(504)[5], 0.306187f, 1e-5f);

    for (int i = 0; i < 2694; ++i) EXPECT_LT(index[i], 468);
    int ringVertices = 0;
    for (int i = 2694; i < 2910; ++i) ringVertices += index[i] >= 468 && index[i] < 504;
    EXPECT_EQ(ringVertices, 3 * 36);  // per outline entry: two triangles sharing three ring corners
    for (int i = 2910; i < 2970; i += 3) EXPECT_EQ(index[i], 504);
}

TEST(RegionMaskData, RegionsSitOnTheirPartsOfTheFace) {
    ASSERT_NE(RegionMaskLayer(0), nullptr);
    struct Case {
        const char* what;
        int layer, channel, a, b;  // halfway between landmarks a and b; a < 0: at (u, v) = (b, -a) / 1000
        float low, high;
    };
    const Case cases[] = {
        {"skin on the cheek", 0, 0, 205, 205, 0.99f, 1.f},
        {"skin on the forehead", 0, 0, 151, 151, 0.99f, 1.f},
        {"no skin in the right eye", 0, 0, 159, 145, 0.f, 0.1f},
        {"no skin on the lips", 0, 0, 0, 13, 0.f, 0.1f},
        {"features on the brow", 0, 1, 105, 52, 0.9f, 1.f},
        {"features on the lips", 0, 1, 14, 17, 0.9f, 1.f},
        {"no features on the cheek", 0, 1, 205, 205, 0.f, 0.01f},
        {"pouch under the right eye", 0, 2, 230, 230, 0.4f, 1.f},
        {"no pouch on the forehead", 0, 2, 151, 151, 0.f, 0.01f},
        {"fold between the left nose wing and mouth corner", 0, 3, -370, 620, 0.9f, 1.f},
        {"contour under the cheekbone", 1, 0, 137, 137, 0.3f, 1.f},
        {"highlight on the nose bridge", 1, 1, 197, 197, 0.8f, 1.f},
        {"skin sample on the forehead", 1, 2, -780, 500, 0.9f, 1.f},
        {"skin sample on the right cheek", 1, 2, -460, 290, 0.9f, 1.f},
        {"no skin sample on the nose", 1, 2, 1, 1, 0.f, 0.01f},
        {"eye opening", 1, 3, 159, 145, 0.9f, 1.f},
        {"no eye on the nose", 1, 3, 6, 6, 0.f, 0.01f},
    };
    for (const Case& c : cases) {
        const float value = MaskAt(c.layer, c.channel, c.a, c.b);
        EXPECT_GE(value, c.low) << c.what;
        EXPECT_LE(value, c.high) << c.what;
    }
    // Nothing outside the face outline.
    EXPECT_EQ(RegionMaskLayer(0)[4 * (128 * kMaskSize + 0)], 0);
    EXPECT_EQ(RegionMaskLayer(0)[4 * (250 * kMaskSize + 128)], 0);
}

class RegionRasterPass : public GlTest {};

TEST_F(RegionRasterPass, DrawsEachFaceInItsOwnBandWithMouthAndMotion) {
    FloatImage photo;
    ASSERT_TRUE(LoadImage(TestDataPath("astronaut.png"), photo));
    BeautyHarness h;
    ASSERT_TRUE(h.Create(photo, 3));
    // Slot 1 only, its face half beyond the top of the picture; slot 0 and 2 empty.
    const FaceLandmarks face = FitFace(AstronautAnchors());
    const FaceLandmarks high = MoveFace(face, 0.f, -110.f);
    float tile[4];
    FaceTile(high, tile);
    h.Faces().Set(1, high, FaceState{.isNew = true, .tile = tile});
    h.RunFrame(2);
    std::vector<float> ras0 = ReadTextureRGBA(h.Renderer().Targets().raster.Texture(0), kTileRes, 3 * kTileRes);
    std::vector<float> ras1 = ReadTextureRGBA(h.Renderer().Targets().raster.Texture(1), kTileRes, 3 * kTileRes);
    auto texel = [&](const std::vector<float>& map, int x, int y) { return &map[4 * (size_t(y) * kTileRes + x)]; };
    int drawn = 0, elsewhere = 0, motionValid = 0;
    for (int y = 0; y < 3 * kTileRes; ++y)
        for (int x = 0; x < kTileRes; ++x) {
            const bool on = texel(ras0, x, y)[3] > 0.f;
            (y / kTileRes == 1 ? drawn : elsewhere) += on;
            motionValid += texel(ras1, x, y)[2] > 0.f;
        }
    EXPECT_GT(drawn, 20000);
    EXPECT_EQ(elsewhere, 0);
    EXPECT_EQ(motionValid, 0);  // a new face has no earlier frame

    // The open mouth is region 2, the nose tip is on the mesh proper.
    auto tileTexel = [&](const std::vector<float>& map, const std::array<float, 3>& p) {
        const float c = std::cos(-tile[3]), s = std::sin(-tile[3]);
        const float tx = (c * (p[0] - tile[0]) - s * (p[1] - tile[1])) / tile[2] + 0.5f;
        const float ty = (s * (p[0] - tile[0]) + c * (p[1] - tile[1])) / tile[2] + 0.5f;
        return texel(map, int(tx * kTileRes), kTileRes + int(ty * kTileRes));
    };
    std::array<float, 3> mouth;
    for (int k = 0; k < 3; ++k) mouth[k] = 0.5f * (high.xyz[13][k] + high.xyz[14][k]);
    EXPECT_EQ(tileTexel(ras0, mouth)[3], 2.f);
    EXPECT_EQ(tileTexel(ras0, high.xyz[1])[2], 1.f);
    EXPECT_EQ(tileTexel(ras0, high.xyz[1])[3], 1.f);

    // Next frame the face moves 6 pixels right and 3 down inside the same tile:
    // each point's motion leads back to where it was.
    const FaceLandmarks moved = MoveFace(high, 6.f, 3.f);
    h.Faces().Set(1, moved, FaceState{.tile = tile});
    h.RunFrame(2);
    ras1 = ReadTextureRGBA(h.Renderer().Targets().raster.Texture(1), kTileRes, 3 * kTileRes);
    const float* m = tileTexel(ras1, moved.xyz[1]);
    EXPECT_EQ(m[2], 1.f);
    // In tile units, along the tile's own (slightly rolled) axes.
    const float c = std::cos(tile[3]), s = std::sin(tile[3]);
    EXPECT_NEAR(m[0] * tile[2], -6.f * c - 3.f * s, 0.02f);
    EXPECT_NEAR(m[1] * tile[2], 6.f * s - 3.f * c, 0.02f);
    h.Release();
}
