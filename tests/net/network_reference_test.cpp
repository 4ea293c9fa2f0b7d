// The three networks on the GPU, from the converted data the library carries,
// against an independent CPU execution of the original TFLite graphs on real
// photographs. A fault in the converter, a layer table or a kernel shows as a
// layer whose output departs from the reference. Needs the models fetched by
// tools/fetch_models.sh; skips without them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "gpu/gl.h"
#include "gpu/pass_counter.h"
#include "net/gpu_net.h"
#include "net/model_data.h"
#include "tests/support/gl_test.h"
#include "tests/support/png_image.h"
#include "tests/support/tflite_reference.h"
#include "tools/model_converter.h"
#include "tools/network_tables.h"

namespace {

// Largest error relative to a layer's largest value. GPU and reference use the
// same binary16 weights and float32 arithmetic, so only summation order and
// the GPU's exp differ (about 1e-6 of the range here); a misplaced weight or
// tap departs by far more.
const float kTolerance = 1e-3f;

// NHWC input of the detector: the 256 x 144 photo halved and letterboxed into
// 128 x 128 with black bars of 28 rows above and below, RGB in -1..1.
std::vector<float> DetectorInput(const RgbImage& wide) {
    std::vector<float> input(128 * 128 * 3, -1.f);
    for (int y = 0; y < 72; ++y)
        for (int x = 0; x < 128; ++x)
            for (int c = 0; c < 3; ++c) {
                const int sum = wide.At(2 * x, 2 * y)[c] + wide.At(2 * x + 1, 2 * y)[c] + wide.At(2 * x, 2 * y + 1)[c] +
                                wide.At(2 * x + 1, 2 * y + 1)[c];
                input[((y + 28) * 128 + x) * 3 + c] = sum / (4 * 127.5f) - 1.f;
            }
    return input;
}

// NHWC input with RGB in 0..1, the photo as it is.
std::vector<float> UnitInput(const RgbImage& image) {
    std::vector<float> input(image.rgb.size());
    for (size_t i = 0; i < input.size(); ++i) input[i] = image.rgb[i] / 255.f;
    return input;
}

struct LayerError {
    float maxAbs = 0.f;     // largest |gpu - reference|
    float maxRef = 0.f;     // largest |reference|
    float Relative() const { return maxRef > 0.f ? maxAbs / maxRef : maxAbs; }
};

class NetworkReferenceTest : public GlTest {
protected:
    // Loads the model and the photo; false (after GTEST_SKIP) when the model is absent.
    bool Prepare(const NetworkTable& table, const std::string& photo) {
        std::string error;
        if (!reference_.Load(ModelCachePath(table.modelFile), &error)) {
            skipMessage_ = "model file missing (" + error + "); run tools/fetch_models.sh to fetch the MediaPipe models";
            return false;
        }
        ConvertedNetwork converted;
        EXPECT_TRUE(ConvertNetwork(reference_.Model(), table, &converted, &error)) << error;
        layerTensors_ = converted.outputTensors;
        EXPECT_TRUE(ReadPng(TestDataPath(photo), &photo_)) << photo;
        return true;
    }

    // Builds the net for one item, uploads the NHWC input, runs every layer;
    // answers the passes drawn.
    int32_t RunGpu(const ModelData& model, const std::vector<float>& nhwc) {
        net_.KeepEveryLayer(true);
        EXPECT_TRUE(net_.Create(model.layers, model.layerCount, model.blob, model.atlasRows, model.inputWidth,
                               model.inputHeight, 1));
        if (!net_.Ready()) return 0;
        model_ = &model;
        const int32_t w = model.inputWidth, h = model.inputHeight;
        std::vector<float> texels(static_cast<size_t>(w) * h * 4, 0.f);
        for (int32_t i = 0; i < w * h; ++i)
            for (int c = 0; c < 3; ++c) texels[static_cast<size_t>(i) * 4 + c] = nhwc[static_cast<size_t>(i) * 3 + c];
        GLint previous = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
        glBindTexture(GL_TEXTURE_2D, net_.Input().Texture(0));
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_FLOAT, texels.data());
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
        const int32_t before = PassCounter;
        net_.Run(1, 0, -1);
        glFinish();
        return PassCounter - before;
    }

    // Layer j of batch item 0 in NHWC order, read from its slice layout.
    std::vector<float> GpuLayer(int32_t j) const {
        const LayerRecord& r = model_->layers[j];
        const int32_t slices = (r.Cout + 3) / 4;
        const std::vector<float> texels = ReadTextureRGBA(net_.Output(j).Texture(0), slices * r.OutW, r.OutH);
        std::vector<float> nhwc(static_cast<size_t>(r.OutH) * r.OutW * r.Cout);
        for (int32_t y = 0; y < r.OutH; ++y)
            for (int32_t x = 0; x < r.OutW; ++x)
                for (int32_t c = 0; c < r.Cout; ++c)
                    nhwc[(static_cast<size_t>(y) * r.OutW + x) * r.Cout + c] =
                        texels[(static_cast<size_t>(y) * slices * r.OutW + (c / 4) * r.OutW + x) * 4 + c % 4];
        return nhwc;
    }

    LayerError Compare(int32_t j) const {
        LayerError e;
        const std::vector<float> gpu = GpuLayer(j);
        const std::vector<float>& ref = reference_.Values(layerTensors_[static_cast<size_t>(j)]);
        EXPECT_EQ(gpu.size(), ref.size()) << "layer " << j;
        for (size_t i = 0; i < std::min(gpu.size(), ref.size()); ++i) {
            e.maxAbs = std::max(e.maxAbs, std::fabs(gpu[i] - ref[i]));
            e.maxRef = std::max(e.maxRef, std::fabs(ref[i]));
        }
        return e;
    }

    // Every layer that has a counterpart tensor in the graph (all but the row
    // sums, whose graph mean is only formed in the following dense layer) stays
    // within tolerance of the reference; prints the output layers' errors.
    void CompareAllLayers(const char* network, const std::vector<int32_t>& outputs, float tolerance) {
        for (int32_t j = 0; j < model_->layerCount; ++j) {
            if (model_->layers[j].type == kRowSumLayer) continue;
            const LayerError e = Compare(j);
            const bool isOutput = std::find(outputs.begin(), outputs.end(), j) != outputs.end();
            if (isOutput)
                std::printf("%s layer %d (%s): largest absolute error %.3g, relative to the largest value %.3g (%.3g)\n",
                            network, j, layerTensors_[static_cast<size_t>(j)].c_str(), e.maxAbs, e.Relative(), e.maxRef);
            EXPECT_LE(e.Relative(), tolerance) << network << " layer " << j << " ("
                                               << layerTensors_[static_cast<size_t>(j)] << "): absolute error " << e.maxAbs
                                               << " of values up to " << e.maxRef;
        }
    }

    TfliteReference reference_;
    std::vector<std::string> layerTensors_;
    RgbImage photo_;
    GpuNet net_;
    const ModelData* model_ = nullptr;
    std::string skipMessage_;
};

float Sigmoid(float x) { return 1.f / (1.f + std::exp(-x)); }

// Anchor k of the short-range detector: 2 per cell of the 16 x 16 grid, then 6
// per cell of the 8 x 8 grid; centres in input pixels.
void AnchorCentre(int k, float* x, float* y) {
    const int grid = k < 512 ? 16 : 8;
    const int cell = k < 512 ? k / 2 : (k - 512) / 6;
    *x = (cell % grid + 0.5f) * 128.f / grid;
    *y = (cell / grid + 0.5f) * 128.f / grid;
}

struct Detection {
    int anchor = -1;
    float score = 0.f, cx = 0.f, cy = 0.f, w = 0.f, h = 0.f;
};

// The best-scoring anchor from the four head outputs (scores and regressions
// by grid, as the detector's layers 17..20 hold them).
Detection BestAnchor(const std::vector<float>& cls16, const std::vector<float>& cls8, const std::vector<float>& reg16,
                     const std::vector<float>& reg8) {
    Detection best;
    for (int k = 0; k < 896; ++k) {
        const float logit = k < 512 ? cls16[static_cast<size_t>(k)] : cls8[static_cast<size_t>(k - 512)];
        const float score = Sigmoid(logit);
        if (score <= best.score) continue;
        const float* r = k < 512 ? &reg16[static_cast<size_t>(k) * 16] : &reg8[static_cast<size_t>(k - 512) * 16];
        float ax, ay;
        AnchorCentre(k, &ax, &ay);
        best = Detection{k, score, ax + r[0], ay + r[1], r[2], r[3]};
    }
    return best;
}

TEST_F(NetworkReferenceTest, FaceDetectorMatchesTheReferenceAndFindsTheFace) {
    if (!Prepare(FaceDetectorTable(), "astronaut_wide_256x144.png")) GTEST_SKIP() << skipMessage_;
    const std::vector<float> input = DetectorInput(photo_);
    reference_.Run(input);
    EXPECT_EQ(RunGpu(FaceDetectorModel(), input), 30);
    ASSERT_TRUE(net_.Ready());
    CompareAllLayers("detector", {17, 18, 19, 20}, kTolerance);

    const Detection gpu = BestAnchor(GpuLayer(17), GpuLayer(18), GpuLayer(19), GpuLayer(20));
    const Detection ref = BestAnchor(reference_.Values("classificator_8"), reference_.Values("classificator_16"),
                                     reference_.Values("regressor_8"), reference_.Values("regressor_16"));
    std::printf("detector best anchor %d score %.4f box centre (%.2f, %.2f) size %.2f x %.2f; reference anchor %d "
                "score %.4f centre (%.2f, %.2f)\n",
                gpu.anchor, gpu.score, gpu.cx, gpu.cy, gpu.w, gpu.h, ref.anchor, ref.score, ref.cx, ref.cy);
    EXPECT_EQ(gpu.anchor, ref.anchor);
    EXPECT_GT(gpu.score, 0.9f);
    EXPECT_NEAR(gpu.cx, ref.cx, 0.5f);
    EXPECT_NEAR(gpu.cy, ref.cy, 0.5f);
    // The face of the photo spans about x 44..68, y 46..72 of the letterboxed input.
    EXPECT_NEAR(gpu.cx, 56.f, 5.f);
    EXPECT_NEAR(gpu.cy, 59.f, 5.f);
    EXPECT_NEAR(gpu.w, 24.f, 6.f);
}

TEST_F(NetworkReferenceTest, FaceMeshMatchesTheReferenceOnAFaceCrop) {
    if (!Prepare(FaceMeshTable(), "astronaut_face_192.png")) GTEST_SKIP() << skipMessage_;
    const std::vector<float> input = UnitInput(photo_);
    reference_.Run(input);
    EXPECT_EQ(RunGpu(FaceMeshModel(), input), 36);
    ASSERT_TRUE(net_.Ready());
    CompareAllLayers("mesh", {23, 24}, kTolerance);

    const std::vector<float> landmarks = GpuLayer(24);
    const std::vector<float>& refLandmarks = reference_.Values("conv2d_21");
    const float flag = GpuLayer(23)[0];
    std::printf("mesh face flag logit %.4f (reference %.4f)\n", flag, reference_.Values("conv2d_31")[0]);
    EXPECT_GT(Sigmoid(flag), 0.9f);
    // Outer eye corners as seen in the crop: the subject's right eye (image left)
    // and left eye.
    const float corners[2][2] = {{66.f, 78.f}, {126.f, 82.f}};
    for (int k = 0; k < 2; ++k) {
        const int point = k == 0 ? 33 : 263;
        const float x = landmarks[static_cast<size_t>(point) * 3], y = landmarks[static_cast<size_t>(point) * 3 + 1];
        const float rx = refLandmarks[static_cast<size_t>(point) * 3], ry = refLandmarks[static_cast<size_t>(point) * 3 + 1];
        std::printf("mesh landmark %d at (%.2f, %.2f), reference (%.2f, %.2f)\n", point, x, y, rx, ry);
        EXPECT_NEAR(x, rx, 0.5f);
        EXPECT_NEAR(y, ry, 0.5f);
        EXPECT_NEAR(x, corners[k][0], 4.f);
        EXPECT_NEAR(y, corners[k][1], 4.f);
    }
}

TEST_F(NetworkReferenceTest, SegmentationMatchesTheReferenceOnAPersonPhoto) {
    if (!Prepare(SegmentationTable(), "astronaut_wide_256x144.png")) GTEST_SKIP() << skipMessage_;
    const std::vector<float> input = UnitInput(photo_);
    reference_.Run(input);
    EXPECT_EQ(RunGpu(SegmentationModel(), input), 59);
    ASSERT_TRUE(net_.Ready());
    CompareAllLayers("segmentation", {58}, kTolerance);

    const std::vector<float> mask = GpuLayer(58);
    const std::vector<float>& refMask = reference_.Values("segment_back");
    int both = 0, either = 0, person = 0;
    for (size_t i = 0; i < mask.size(); ++i) {
        const bool a = mask[i] > 0.5f, b = refMask[i] > 0.5f;
        both += a && b;
        either += a || b;
        person += a;
    }
    const float iou = either ? static_cast<float>(both) / either : 0.f;
    std::printf("segmentation mask IoU against the reference %.4f, person covers %.1f%% of the picture\n", iou,
                100.f * person / static_cast<float>(mask.size()));
    EXPECT_GT(iou, 0.95f);
    auto at = [&mask](int x, int y) { return mask[static_cast<size_t>(y) * 256 + x]; };
    EXPECT_GT(at(112, 60), 0.9f);   // face
    EXPECT_GT(at(120, 135), 0.9f);  // chest
    EXPECT_LT(at(180, 30), 0.1f);   // wall between head and model shuttle
    EXPECT_LT(at(10, 10), 0.1f);    // flag
}

}  // namespace
