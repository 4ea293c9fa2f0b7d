/*
 * Checks on a real GL context how a weight blob becomes a texture. One test fills a two-row blob
 * with a few known half floats, uploads it, and compares size, format, filtering and the texels
 * read back. The other expects a zero handle when the source has no rows or no data.
 */
#include "net/weight_atlas.h"

#include <gtest/gtest.h>

#include <vector>

#include "gpu/gl.h"
#include "tests/net/tiny_net.h"
#include "tests/support/gl_test.h"

namespace {

class WeightAtlasTest : public GlTest {};

TEST_F(WeightAtlasTest, UploadsTheBlobAsHalfFloatRowsOf1024Texels) {
    const int rows = 2;
    std::vector<uint16_t> halves(static_cast<size_t>(rows) * 1024 * 4, 0);
    // Marked texels around the seam between rows 0 and 1; all others zero.
    const int marked[] = {0, 5, 1023, 1024, 2047};
    // Gives 20 different values from 1 to 5.75 in steps of a quarter. A half float holds them
    // exactly, so the comparison below can ask for equality, and a swapped lane or texel shows.
    auto mark = [](int k, int lane) { return 1.f + k + lane / 4.f; };
    for (int k = 0; k < 5; ++k)
        for (int lane = 0; lane < 4; ++lane)
            halves[static_cast<size_t>(marked[k]) * 4 + lane] = FloatToHalf(mark(k, lane));
    const WeightAtlasSource source{reinterpret_cast<const uint8_t*>(halves.data()), rows};
    const uint32_t atlas = CreateWeightAtlas(&source);
    ASSERT_NE(atlas, 0u);

    GLint width = 0, height = 0, format = 0, minFilter = 0, magFilter = 0, wrap = 0;
    glBindTexture(GL_TEXTURE_2D, atlas);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(width, 1024);
    EXPECT_EQ(height, rows);
    EXPECT_EQ(format, GL_RGBA16F);
    EXPECT_EQ(minFilter, GL_NEAREST);
    EXPECT_EQ(magFilter, GL_NEAREST);
    EXPECT_EQ(wrap, GL_CLAMP_TO_EDGE);

    const std::vector<float> texels = ReadTextureRGBA(atlas, 1024, rows);
    // The marked indices split into index % 1024 and index / 1024: 1024 is column 0 of row 1.
    const int column[] = {0, 5, 1023, 0, 1023}, row[] = {0, 0, 0, 1, 1};
    for (int k = 0; k < 5; ++k)
        for (int lane = 0; lane < 4; ++lane)
            EXPECT_EQ(texels[(static_cast<size_t>(row[k]) * 1024 + column[k]) * 4 + lane], mark(k, lane))
                << "texel " << marked[k] << " lane " << lane;
    EXPECT_EQ(texels[4], 0.f);  // texel 1
    glDeleteTextures(1, &atlas);
}

TEST_F(WeightAtlasTest, NothingToUploadMakesNoTexture) {
    const uint8_t byte = 0;
    // Each source lacks just one thing, so neither check can hide behind the other.
    const WeightAtlasSource noRows{&byte, 0};
    const WeightAtlasSource noBlob{nullptr, 3};
    EXPECT_EQ(CreateWeightAtlas(&noRows), 0u);
    EXPECT_EQ(CreateWeightAtlas(&noBlob), 0u);
}

}  // namespace
