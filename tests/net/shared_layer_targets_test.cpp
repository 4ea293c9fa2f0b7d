// A network whose layers in between take turns in shared targets must compute
// the same results, bit for bit, as one that keeps every layer's output: the
// three networks with their real weights on photographs, run whole, for fewer
// items than they were built for, with items gated off, and spread over
// several calls as the body network runs. A layer that reads a shared target
// after another layer took it over, or a layer drawn outside its corner,
// shows as a result that departs.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "gpu/gl.h"
#include "net/gpu_net.h"
#include "net/model_data.h"
#include "tests/support/gl_test.h"
#include "tests/support/png_image.h"

namespace {

int32_t Slices(int32_t channels) { return (channels + 3) / 4; }

// The layers no later layer reads: the network's results.
std::vector<int32_t> ResultLayers(const ModelData& model) {
    std::vector<bool> read(static_cast<size_t>(model.layerCount), false);
    for (int32_t i = 0; i < model.layerCount; ++i)
        for (int32_t from : {model.layers[i].in, model.layers[i].res, model.layers[i].Sc - 1, model.layers[i].Rsc - 1})
            if (from >= 0) read[static_cast<size_t>(from)] = true;
    std::vector<int32_t> results;
    for (int32_t j = 0; j < model.layerCount; ++j)
        if (!read[static_cast<size_t>(j)]) results.push_back(j);
    return results;
}

// Batch item b is the photo scaled to the input, mirrored on odd items and
// shifted down by 9 rows an item, so that no two items are alike.
void UploadPhoto(GpuNet& net, const ModelData& model, const RgbImage& photo, int32_t batch) {
    const int32_t w = model.inputWidth, h = model.inputHeight;
    std::vector<float> texels(static_cast<size_t>(w) * h * batch * 4, 1.f);
    for (int32_t b = 0; b < batch; ++b)
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                const int32_t sx = (b % 2 != 0 ? w - 1 - x : x) * photo.width / w;
                const int32_t sy = ((y + 9 * b) % h) * photo.height / h;
                float* texel = &texels[((static_cast<size_t>(b) * h + y) * w + x) * 4];
                for (int c = 0; c < 3; ++c) texel[c] = photo.At(sx, sy)[c] / 255.f;
            }
    glBindTexture(GL_TEXTURE_2D, net.Input().Texture(0));
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h * batch, GL_RGBA, GL_FLOAT, texels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
}

std::vector<float> Result(const GpuNet& net, const ModelData& model, int32_t layer, int32_t batch) {
    const LayerRecord& r = model.layers[layer];
    return ReadTextureRGBA(net.Output(layer).Texture(0), Slices(r.Cout) * r.OutW, r.OutH * batch);
}

class SharedLayerTargets : public GlTest {};

TEST_F(SharedLayerTargets, ResultsMatchANetThatKeepsEveryLayer) {
    struct Case {
        const char* name;
        const ModelData& model;
        const char* photo;
        int32_t batch;
    };
    const Case cases[] = {{"face detector", FaceDetectorModel(), "astronaut_wide_256x144.png", 3},
                          {"face mesh", FaceMeshModel(), "astronaut_face_192.png", 2},
                          {"segmentation", SegmentationModel(), "astronaut_wide_256x144.png", 1}};
    // Items 0 and 2 on, item 1 off.
    const float gateTexels[3 * 8] = {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0};
    GLuint gate = 0;
    glGenTextures(1, &gate);
    glBindTexture(GL_TEXTURE_2D, gate);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, 2, 3, 0, GL_RGBA, GL_FLOAT, gateTexels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RgbImage photo;
        ASSERT_TRUE(ReadPng(TestDataPath(c.photo), &photo));
        const ModelData& m = c.model;
        GpuNet shared, kept;
        kept.KeepEveryLayer(true);
        ASSERT_TRUE(shared.Create(m.layers, m.layerCount, m.blob, m.atlasRows, m.inputWidth, m.inputHeight, c.batch));
        ASSERT_TRUE(kept.Create(m.layers, m.layerCount, m.blob, m.atlasRows, m.inputWidth, m.inputHeight, c.batch));
        const std::vector<int32_t> results = ResultLayers(m);
        std::set<uint32_t> textures;
        for (int32_t j = 0; j < m.layerCount; ++j) textures.insert(shared.Output(j).Texture(0));
        EXPECT_LT(textures.size(), results.size() + size_t(m.layerCount) / 2) << "the layers in between share";
        // Each run: rows, gated, and the number of calls the layers are spread over.
        const struct {
            int32_t rows;
            bool gated;
            int32_t calls;
        } runs[] = {{c.batch, false, 1}, {1, false, 1}, {c.batch, true, 1}, {c.batch, false, 8}};
        for (const auto& run : runs) {
            SCOPED_TRACE("rows " + std::to_string(run.rows) + (run.gated ? ", gated" : "") + ", " +
                         std::to_string(run.calls) + " calls");
            if (run.gated && c.batch < 3) continue;
            for (GpuNet* net : {&shared, &kept}) {
                UploadPhoto(*net, m, photo, c.batch);
                net->SetGate(run.gated ? gate : 0);
                for (int32_t k = 0; k < run.calls; ++k)
                    net->Run(run.rows, m.layerCount * k / run.calls, m.layerCount * (k + 1) / run.calls - 1);
            }
            for (int32_t layer : results) {
                const std::vector<float> got = Result(shared, m, layer, c.batch);
                const std::vector<float> want = Result(kept, m, layer, c.batch);
                ASSERT_EQ(got.size(), want.size());
                EXPECT_EQ(std::memcmp(got.data(), want.data(), got.size() * sizeof(float)), 0) << "layer " << layer;
            }
        }
        shared.Release();
        kept.Release();
    }
    glDeleteTextures(1, &gate);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
