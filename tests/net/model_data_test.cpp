// The converted networks as the library carries them: layer tables that match
// the network architectures, weight regions packed without gaps from texel 0,
// blob sizes, and zero weights wherever a channel does not exist.
#include "net/model_data.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "gpu/gl.h"
#include "net/weight_atlas.h"
#include "tests/support/gl_test.h"
#include "tools/model_converter.h"
#include "tools/network_tables.h"
#include "tools/tflite_model.h"

namespace {

// Expected values are written out as literals, independent of the tables. They hang together: a
// row is 1024 texels of 8 bytes, so the detector's 25638 texels need 26 rows, and 26 * 1024 * 8 =
// 212992 bytes.
struct Case {
    const char* name;
    const ModelData& (*model)();
    const NetworkTable& (*table)();
    int32_t texels, rows, blobBytes, width, height;
};

const Case kCases[] = {
    {"detector", FaceDetectorModel, FaceDetectorTable, 25638, 26, 212992, 128, 128},
    {"mesh", FaceMeshModel, FaceMeshTable, 151424, 148, 1212416, 192, 192},
    {"segmentation", SegmentationModel, SegmentationTable, 26685, 27, 221184, 256, 144},
};

// Four channels share one RGBA texel, rounded up: 5 channels take 2 slices.
int32_t Slices(int32_t c) { return (c + 3) / 4; }

// A texel is four binary16 values, so lane 2 of texel 3 starts at byte 28. The copy through memcpy
// avoids relying on the blob's alignment.
float HalfAt(const ModelData& m, int64_t texel, int lane) {
    uint16_t h;
    std::memcpy(&h, m.blob + texel * 8 + lane * 2, 2);
    return tflite_file::HalfToFloat(h);
}

// Region sizes of one layer in the order Base, Bias, Base2, Bias2, Alpha (0 = absent).
void RegionSizes(const LayerRecord& r, int32_t sizes[5]) {
    const int32_t sin = Slices(r.Cin), sout = Slices(r.Cout), kk = r.K * r.K;
    for (int i = 0; i < 5; ++i) sizes[i] = 0;
    if (r.type == kConvLayer) {
        // One texel per output slice, tap and padded input channel; its four lanes are the four
        // outputs of the slice. With Cin 3, Cout 24 and K 5 that is 6 * 25 * 1 * 4 = 600 texels,
        // plus 6 for the bias.
        sizes[0] = sout * kk * sin * 4;
        sizes[1] = sout;
    } else if (r.type == kSeparableLayer) {
        // The depthwise half needs one texel per tap and input slice, as no channels mix; Base2
        // and Bias2 then hold the 1 x 1 convolution from Cin to Cout.
        sizes[0] = sin * kk;
        sizes[1] = sin;
        sizes[2] = sout * sin * 4;
        sizes[3] = sout;
    } else if (r.type == kDepthwiseLayer) {
        sizes[0] = sin * kk;
        sizes[1] = sin;
    } else if (r.type == kPooledDenseLayer && r.Mid == 0) {
        sizes[0] = sout * sin * 4;
        sizes[1] = sout;
    } else if (r.type == kPooledDenseLayer) {
        // A nonzero Mid means two dense steps, Cin to Mid and Mid to Cout, each with its own bias.
        sizes[0] = Slices(r.Mid) * sin * 4;
        sizes[1] = Slices(r.Mid);
        sizes[2] = sout * Slices(r.Mid) * 4;
        sizes[3] = sout;
    } else if (r.type == kTransposedLayer) {
        // Cout does not enter: the weights use lane 0 alone, which MissingChannelsCarryZeroWeights
        // relies on, and one bias texel is enough.
        sizes[0] = 4 * sin * 4;
        sizes[1] = 1;
    }
    // Independent of the layer type, and last in the packing order.
    if (r.ActT == kActivationPRelu) sizes[4] = sout;
}

TEST(ModelData, TablesMatchTheArchitectureAndPackWithoutGaps) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const ModelData& m = c.model();
        const NetworkTable& table = c.table();
        // The loop below indexes table.rows up to layerCount, so a differing count has to end the
        // test.
        ASSERT_EQ(m.layerCount, static_cast<int32_t>(table.rows.size()));
        EXPECT_EQ(m.inputWidth, c.width);
        EXPECT_EQ(m.inputHeight, c.height);
        EXPECT_EQ(m.atlasRows, c.rows);
        EXPECT_EQ(static_cast<int64_t>(m.blobBytes), c.blobBytes);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(m.layers) % alignof(LayerRecord), 0u);

        // Running end of the packed regions, carried across layers. If a layer's Base is 0 with
        // 600 texels and its Bias has 6, the next region must start at 606.
        int32_t next = 0;
        for (int32_t i = 0; i < m.layerCount; ++i) {
            SCOPED_TRACE("layer " + std::to_string(i));
            const LayerRecord& r = m.layers[i];
            // Record and table row are both read as 25 consecutive int32 values, so a field's
            // position also selects its name for the failure message.
            int32_t got[25], want[25];
            std::memcpy(got, &r, sizeof(got));
            std::memcpy(want, &table.rows[static_cast<size_t>(i)], sizeof(want));
            for (int f = 0; f < 25; ++f) {
                if (f >= 14 && f <= 18) continue;  // texel indices, checked below
                EXPECT_EQ(got[f], want[f]) << LayerFieldName(f);
            }

            // Sources are earlier layers (or the input); scales are 1 x 1 maps.
            EXPECT_TRUE(r.in >= -1 && r.in < i);
            // Unlike in, res may also be -2.
            EXPECT_TRUE(r.res >= -2 && r.res < i);
            // Sc is a layer index plus one, with 0 for none; the assertion keeps the lookup below
            // within earlier layers.
            if (r.Sc > 0) {
                ASSERT_LT(r.Sc - 1, i);
                EXPECT_EQ(m.layers[r.Sc - 1].OutH * m.layers[r.Sc - 1].OutW, 1);
            }

            const int32_t fields[5] = {r.Base, r.Bias, r.Base2, r.Bias2, r.Alpha};
            int32_t sizes[5];
            RegionSizes(r, sizes);
            for (int k = 0; k < 5; ++k) {
                // Presence follows from the type, not from the field, because 0 is also the valid
                // start of the very first region.
                if (sizes[k] == 0) {
                    EXPECT_EQ(fields[k], 0) << LayerFieldName(14 + k) << " of a region the layer does not have";
                    continue;
                }
                EXPECT_EQ(fields[k], next) << LayerFieldName(14 + k);
                next += sizes[k];
            }
        }
        EXPECT_EQ(next, c.texels);
        EXPECT_LE(next, m.atlasRows * 1024);
        // Together with the line above, this makes atlasRows the smallest count that fits: 25638
        // lies above 25 * 1024 = 25600 and within 26 * 1024 = 26624.
        EXPECT_GT(next, (m.atlasRows - 1) * 1024);

        // Nothing follows the last region.
        bool zeroTail = true;
        for (size_t b = static_cast<size_t>(next) * 8; b < m.blobBytes; ++b) zeroTail = zeroTail && m.blob[b] == 0;
        EXPECT_TRUE(zeroTail);
    }
}

// Weights from input lanes beyond Cin and to output lanes beyond Cout are zero,
// and so are biases of missing channels; a wrong reordering would put values there.
TEST(ModelData, MissingChannelsCarryZeroWeights) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const ModelData& m = c.model();
        // Counts the comparisons, so the test cannot pass by finding nothing to check.
        int64_t checked = 0;
        for (int32_t i = 0; i < m.layerCount; ++i) {
            const LayerRecord& r = m.layers[i];
            const int32_t sin = Slices(r.Cin), sout = Slices(r.Cout);
            auto zero = [&](int64_t texel, int lane) {
                ++checked;
                EXPECT_EQ(HalfAt(m, texel, lane), 0.f) << "layer " << i << " texel " << texel << " lane " << lane;
            };
            if (r.type == kConvLayer) {
                // Texels run by output slice, then tap, then input channel. With Cin 3, the texel
                // at ic 3 of every tap must be zero in all lanes; with Cout 6, so must lanes 2 and
                // 3 of the second output slice.
                for (int32_t os = 0; os < sout; ++os)
                    for (int32_t tap = 0; tap < r.K * r.K; ++tap)
                        for (int32_t ic = 0; ic < sin * 4; ++ic)
                            for (int lane = 0; lane < 4; ++lane)
                                if (ic >= r.Cin || os * 4 + lane >= r.Cout) zero(r.Base + (os * r.K * r.K + tap) * sin * 4 + ic, lane);
            }
            if (r.type == kSeparableLayer || r.type == kPooledDenseLayer || r.type == kConvLayer) {
                // Picks the bias of the step that produces Cout: Bias where there is a single
                // step, Bias2 where a depthwise or Mid step comes first.
                const int32_t biasTexel = r.type == kConvLayer || (r.type == kPooledDenseLayer && r.Mid == 0) ? r.Bias : r.Bias2;
                for (int32_t oc = r.Cout; oc < sout * 4; ++oc) zero(biasTexel + oc / 4, oc % 4);
            }
            if (r.type == kTransposedLayer) {
                for (int32_t t = 0; t < 4 * sin * 4; ++t)
                    for (int lane = 1; lane < 4; ++lane) zero(r.Base + t, lane);
            }
            if (r.ActT == kActivationPRelu)
                for (int32_t oc = r.Cout; oc < sout * 4; ++oc) zero(r.Alpha + oc / 4, oc % 4);
        }
        EXPECT_GT(checked, 0);
    }
}

class ModelAtlasTest : public GlTest {};

// The uploaded atlas holds each blob texel i at column i & 1023, row i >> 10:
// the whole texture read back equals the blob, and the texels on both sides of
// the first row break are real weights.
TEST_F(ModelAtlasTest, AtlasTextureHoldsTheBlobRowByRow) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const ModelData& m = c.model();
        const WeightAtlasSource source{m.blob, m.atlasRows};
        const GLuint atlas = CreateWeightAtlas(&source);
        ASSERT_NE(atlas, 0u);
        // The filler is nonzero, so bytes the readback leaves untouched do not pass for zero
        // weights.
        std::vector<uint8_t> texels(m.blobBytes + 8, 0xee);
        GLint previous = 0;
        // The binding is saved and put back, leaving the GL state as the test found it.
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
        glBindTexture(GL_TEXTURE_2D, atlas);
        GLint width = 0, height = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_HALF_FLOAT, texels.data());
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
        glDeleteTextures(1, &atlas);
        EXPECT_EQ(width, 1024);
        EXPECT_EQ(height, c.rows);
        EXPECT_EQ(std::memcmp(texels.data(), m.blob, m.blobBytes), 0);
        // Texel 1023 = row 0, column 1023; texel 1024 = row 1, column 0.
        EXPECT_EQ(std::memcmp(&texels[(0 * 1024 + 1023) * 8], m.blob + 1023 * 8, 8), 0);
        EXPECT_EQ(std::memcmp(&texels[(1 * 1024 + 0) * 8], m.blob + 1024 * 8, 8), 0);
        // Equal bytes prove little about the row break if both texels are blank, so each needs at
        // least one nonzero lane.
        bool weights1023 = false, weights1024 = false;
        for (int lane = 0; lane < 4; ++lane) {
            weights1023 = weights1023 || HalfAt(m, 1023, lane) != 0.f;
            weights1024 = weights1024 || HalfAt(m, 1024, lane) != 0.f;
        }
        EXPECT_TRUE(weights1023 && weights1024);
    }
}

}  // namespace
