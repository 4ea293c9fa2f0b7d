// The converter run on the published models reproduces the data the library
// carries byte for byte, and names the row and field where a graph and its
// table disagree. Needs the models fetched by tools/fetch_models.sh.
#include "tools/model_converter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "net/model_data.h"
#include "tests/support/tflite_reference.h"
#include "tools/network_tables.h"
#include "tools/tflite_model.h"

namespace {

// Returns the skip text instead of skipping here, because GTEST_SKIP only leaves the function it
// stands in; the test body has to issue it. The message is written on failure only.
bool LoadOrSkipMessage(const std::string& file, tflite_file::Model* model, std::string* message) {
    std::string error;
    if (tflite_file::LoadModel(ModelCachePath(file), model, &error)) return true;
    *message = "model file missing (" + error + "); run tools/fetch_models.sh to fetch the MediaPipe models";
    return false;
}

// Both members are function pointers, so the tables and model data are fetched when a test runs,
// not while kCases is initialised.
struct Case {
    const NetworkTable& (*table)();
    const ModelData& (*model)();
};

const Case kCases[] = {{FaceDetectorTable, FaceDetectorModel},
                       {FaceMeshTable, FaceMeshModel},
                       {SegmentationTable, SegmentationModel}};

TEST(ModelConverter, ReproducesTheEmbeddedDataByteForByte) {
    for (const Case& c : kCases) {
        const NetworkTable& table = c.table();
        SCOPED_TRACE(table.name);
        tflite_file::Model model;
        std::string skip;
        if (!LoadOrSkipMessage(table.modelFile, &model, &skip)) GTEST_SKIP() << skip;
        ConvertedNetwork net;
        std::string error;
        ASSERT_TRUE(ConvertNetwork(model, table, &net, &error)) << error;
        const ModelData& data = c.model();
        EXPECT_EQ(net.texels, table.texels);
        // Must stop the test on a mismatch: the memcmp below reads blobBytes from both buffers.
        ASSERT_EQ(net.blob.size(), data.blobBytes);
        EXPECT_EQ(std::memcmp(net.blob.data(), data.blob, data.blobBytes), 0);
        ASSERT_EQ(static_cast<int32_t>(net.layers.size()), data.layerCount);
        // Compares whole records, so the texel indices the converter assigned (Base to Alpha)
        // count too, not only the fields a table states.
        EXPECT_EQ(std::memcmp(net.layers.data(), data.layers, net.layers.size() * sizeof(LayerRecord)), 0);
    }
}

TEST(ModelConverter, ReportsTheRowAndFieldWhereTheGraphDiffers) {
    tflite_file::Model model;
    std::string skip;
    if (!LoadOrSkipMessage(SegmentationTable().modelFile, &model, &skip)) GTEST_SKIP() << skip;

    // The accessor returns a const reference, so the wrong value goes into a local copy.
    NetworkTable wrongPool = FaceDetectorTable();
    wrongPool.rows[6].pool = 0;
    tflite_file::Model detector;
    // A missing file fails here instead of skipping, since the segmentation model has already
    // loaded from the same cache.
    ASSERT_TRUE(LoadOrSkipMessage(FaceDetectorTable().modelFile, &detector, &skip)) << skip;
    ConvertedNetwork net;
    std::string error;
    EXPECT_FALSE(ConvertNetwork(detector, wrongPool, &net, &error));
    EXPECT_NE(error.find("face_detector row 6"), std::string::npos) << error;
    EXPECT_NE(error.find("pool is 1 in the graph, 0 in the table"), std::string::npos) << error;
    EXPECT_TRUE(net.blob.empty());

    NetworkTable wrongScale = SegmentationTable();
    // Two fields of one row are wrong and both must appear in the message, so the converter may
    // not stop at the first difference. Sc counts layers from 1: 40 means layer 39, the one just
    // before this row.
    wrongScale.rows[40].Sc = 38;
    wrongScale.rows[40].Up = 0;
    EXPECT_FALSE(ConvertNetwork(model, wrongScale, &net, &error));
    EXPECT_NE(error.find("segmentation row 40"), std::string::npos) << error;
    EXPECT_NE(error.find("Sc is 40 in the graph, 38 in the table"), std::string::npos) << error;
    EXPECT_NE(error.find("Up is 1 in the graph, 0 in the table"), std::string::npos) << error;

    // A graph meant for another network does not fit at all.
    EXPECT_FALSE(ConvertNetwork(model, FaceMeshTable(), &net, &error));
    EXPECT_FALSE(error.empty());
}

TEST(ModelConverter, RoundsToNearestHalf) {
    EXPECT_EQ(FloatToHalf(1.0f), 0x3c00);
    EXPECT_EQ(FloatToHalf(-2.0f), 0xc000);
    EXPECT_EQ(FloatToHalf(65504.0f), 0x7bff);
    // Values beyond the largest finite half, 65504, become infinity.
    EXPECT_EQ(FloatToHalf(70000.0f), 0x7c00);
    // Halves are 1/1024 apart just above 1, so this lies midway between 0x3c00 and 0x3c01, and the
    // next input midway between 0x3c01 and 0x3c02.
    EXPECT_EQ(FloatToHalf(1.0f + 1.0f / 2048), 0x3c00);          // tie rounds to even
    EXPECT_EQ(FloatToHalf(1.0f + 3.0f / 2048), 0x3c02);          // tie rounds to even (up)
    EXPECT_EQ(FloatToHalf(5.9604645e-8f), 0x0001);               // smallest subnormal
    EXPECT_EQ(FloatToHalf(6.097555e-5f), 0x03ff);                // largest subnormal
    // Every finite half is exact as a float, so the round trip must return the same bits. The odd
    // step visits even and odd mantissas, from zero through the subnormals up to just below
    // infinity, 0x7c00.
    for (uint32_t h = 0; h < 0x7c00; h += 7)
        EXPECT_EQ(FloatToHalf(tflite_file::HalfToFloat(static_cast<uint16_t>(h))), h);
}

}  // namespace
