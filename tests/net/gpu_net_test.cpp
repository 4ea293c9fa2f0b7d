/*
 * Checks a neural net run as GL render passes against a CPU computation of the same layer table.
 * Small nets are put together from layer records; a test creates the GPU net from such a table and
 * its weights, uploads random input, runs it, reads the output textures back and compares them
 * with Forward. Further tests use PassCounter, a global count of passes, and look at gated items,
 * partial runs, the GL state left behind and the atlas that nets on one context share. Layers
 * refer to earlier ones by index, so the order of the Add calls matters.
 */
#include "net/gpu_net.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "gpu/gl.h"
#include "gpu/pass_counter.h"
#include "gpu/shared_texture_cache.h"
#include "tests/net/tiny_net.h"
#include "tests/support/gl_test.h"

namespace {

LayerRecord WithResidual(LayerRecord r, int res, int resC, int pool = 0, int post = 0) {
    r.res = res;
    r.ResC = resC;
    r.pool = pool;
    r.Post = post;
    return r;
}

// Layer indices are stored one higher, so the -1 of a layer without such an input becomes 0: scale
// layer 4 with residual scale layer 3 is stored as Sc = 5 and Rsc = 4.
LayerRecord WithInput(LayerRecord r, int scaleLayer, int up, int residualScaleLayer = -1) {
    r.Sc = scaleLayer + 1;
    r.Up = up;
    r.Rsc = residualScaleLayer + 1;
    return r;
}

LayerRecord Dense(int in, int cin, int cout, int act, int mid, int act2) {
    LayerRecord r = Row(kPooledDenseLayer, in, 1, 1, 0, cin, cout, 1, 1, act);
    r.Mid = mid;
    r.Act2T = act2;
    return r;
}

// A 5x5 stride-2 convolution whose padding reaches outside the input on every side.
TinyNet PaddedConvNet() {
    TinyNet net(128, 128);
    // The last of the 64 windows starts at -1 + 2 * 63 = 125 and ends at 129, two past the input's
    // edge at 127; the first starts at -1.
    net.Add(Row(kConvLayer, kNetworkInput, 5, 2, 1, 3, 24, 64, 64, 1));
    return net;
}

// Residual separable blocks: unfused at 64x64 and 32x32, fused at 16x16, with
// channels growing past the residual and stride-2 blocks pooling it.
TinyNet SeparableNet() {
    TinyNet net(64, 64);
    net.Add(Row(kConvLayer, kNetworkInput, 3, 1, 1, 3, 24, 64, 64, 1));
    net.Add(WithResidual(Row(kSeparableLayer, 0, 3, 1, 1, 24, 24, 64, 64, 1), 0, 24));
    net.Add(WithResidual(Row(kSeparableLayer, 1, 3, 1, 1, 24, 28, 64, 64, 1), 1, 24));
    // The residual is 64x64 and the output 32x32, so it has to be pooled (the last 1) before it
    // can be added.
    net.Add(WithResidual(Row(kSeparableLayer, 2, 3, 2, 0, 28, 32, 32, 32, 2), 2, 28, 1));
    net.Add(WithResidual(Row(kSeparableLayer, 3, 3, 2, 0, 32, 32, 16, 16, 1), 3, 32, 1));
    net.Add(WithResidual(Row(kSeparableLayer, 4, 3, 1, 1, 32, 36, 16, 16, 1), 4, 32));
    return net;
}

// Every activation after the same convolution, depthwise layers with the
// activation before and after the residual, and kernel sizes other than 1
// and 3 in each kind of tap loop.
TinyNet ActivationNet() {
    TinyNet net(16, 16);
    // Layers 0 to 4 carry the activation of the same number, so an index used below also tells the
    // activation of its source.
    for (int act = 0; act <= 4; ++act) net.Add(Row(kConvLayer, kNetworkInput, 3, 1, 1, 3, 8, 16, 16, act));
    net.Add(WithResidual(Row(kDepthwiseLayer, 2, 3, 1, 1, 8, 8, 16, 16, 3), 1, 8, 0, 1));
    net.Add(WithResidual(Row(kDepthwiseLayer, 4, 3, 1, 1, 8, 8, 16, 16, 2), 3, 8, 0, 0));
    net.Add(Row(kDepthwiseLayer, 5, 3, 2, 0, 8, 8, 8, 8, 4));
    net.Add(Row(kConvLayer, 0, 2, 2, 0, 8, 8, 8, 8, 1));
    // An even kernel with padding 2 grows the map: 16 + 2 * 2 - 4 + 1 = 17.
    net.Add(Row(kDepthwiseLayer, 1, 4, 1, 2, 8, 8, 17, 17, 0));
    net.Add(WithResidual(Row(kSeparableLayer, 1, 5, 1, 2, 8, 8, 16, 16, 1), 1, 8));
    return net;
}

// Squeeze-and-excite and decoder steps: row sums with a residual map, pooled
// dense layers (one step and two with Mid = 8), channel-scaled and upsampled
// inputs, scale-add, a pooled partial residual on a convolution, and the
// transposed 2x2 convolution.
TinyNet SqueezeDecoderNet() {
    // Width and height differ, so swapping them shows up as a wrong size or value. The numbers at
    // the line ends are the indices other rows refer to, and the gating test reads layer 9, so a
    // row put in the middle shifts them.
    TinyNet net(32, 16);
    net.Add(Row(kConvLayer, kNetworkInput, 3, 1, 1, 3, 16, 16, 32, 3));                                    // 0
    net.Add(Row(kDepthwiseLayer, 0, 5, 1, 2, 16, 16, 16, 32, 3));                                          // 1
    // The kernel of 32 spans the full width, which turns 32 texels of a row into one.
    net.Add(WithResidual(Row(kRowSumLayer, 1, 32, 1, 0, 16, 16, 16, 1, 0), 0, 16));                        // 2
    net.Add(Dense(2, 16, 16, 1, 8, 4));                                                                    // 3
    net.Add(Dense(2, 16, 16, 4, 0, 0));                                                                    // 4
    net.Add(WithInput(Row(kConvLayer, 1, 1, 1, 0, 16, 8, 16, 32, 0), 3, 0));                               // 5
    net.Add(WithInput(WithResidual(Row(kScaleAddLayer, 1, 1, 1, 0, 16, 16, 16, 32, 1), 0, 16), 4, 0, 3));  // 6
    net.Add(WithInput(Row(kConvLayer, 6, 3, 1, 1, 16, 8, 32, 64, 2), 4, 1));                               // 7
    net.Add(WithInput(WithResidual(Row(kScaleAddLayer, 5, 1, 1, 0, 8, 8, 32, 64, 0), 7, 8), -1, 1));       // 8
    net.Add(Row(kTransposedLayer, 7, 2, 2, 0, 8, 1, 64, 128, 4));                                          // 9
    net.Add(WithResidual(Row(kDepthwiseLayer, 8, 3, 1, 1, 8, 8, 32, 64, 1), 8, 8, 0, 1));                  // 10
    net.Add(WithResidual(Row(kConvLayer, 8, 3, 2, 1, 8, 8, 16, 32, 3), 7, 4, 1));                          // 11
    return net;
}

class GpuNetTest : public GlTest {
protected:
    // Every layer keeps its own output, for the layer-by-layer comparisons.
    bool Create(GpuNet& gpu, const TinyNet& tiny, const std::vector<uint8_t>& blob, int batch) {
        gpu.KeepEveryLayer(true);
        return gpu.Create(tiny.table.data(), static_cast<int32_t>(tiny.table.size()), blob.data(), tiny.AtlasRows(),
                         tiny.inW, tiny.inH, batch);
    }

    static void Upload(GpuNet& gpu, const Tensor& input) {
        // Items lie below one another: row 3 of item 1 at height 16 is texture row 19. Lanes past
        // the input's channels stay 0, and an input of more than four channels would spill into
        // the next texel.
        std::vector<float> texels(static_cast<size_t>(input.w) * input.h * input.items * 4, 0.f);
        for (int b = 0; b < input.items; ++b)
            for (int y = 0; y < input.h; ++y)
                for (int x = 0; x < input.w; ++x)
                    for (int c = 0; c < input.c; ++c)
                        texels[((static_cast<size_t>(b) * input.h + y) * input.w + x) * 4 + c] = input.at(c, x, y, b);
        glBindTexture(GL_TEXTURE_2D, gpu.Input().Texture(0));
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, input.w, input.h * input.items, GL_RGBA, GL_FLOAT, texels.data());
        glBindTexture(GL_TEXTURE_2D, 0);
    }

    // A per-item table whose texel (1, b).x switches item b on at 0.5 and above.
    uint32_t MakeGate(const std::vector<float>& values) {
        // Two RGBA texels make 8 floats per item, and the x of the second is float 4: for {1, 0.4}
        // the values land at 4 and 12. The caller deletes the texture.
        std::vector<float> texels(values.size() * 8, 0.f);
        for (size_t b = 0; b < values.size(); ++b) texels[b * 8 + 4] = values[b];
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, 2, static_cast<GLsizei>(values.size()), 0, GL_RGBA, GL_FLOAT,
                     texels.data());
        // The default minifying filter wants mipmaps, and a texture with one level would be
        // incomplete and read as black.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glBindTexture(GL_TEXTURE_2D, 0);
        return texture;
    }

    // Compares channels below Cout of every item of every layer with the CPU result.
    static void ExpectLayersMatch(const GpuNet& gpu, const TinyNet& tiny, const std::vector<Tensor>& want) {
        for (size_t j = 0; j < want.size(); ++j) {
            const Tensor& t = want[j];
            const RenderTarget& target = gpu.Output(static_cast<int32_t>(j));
            ASSERT_EQ(target.width, SlicesOf(t.c) * t.w);
            ASSERT_EQ(target.height, t.h * gpu.Batch());
            const std::vector<float> got = ReadTextureRGBA(target.Texture(0), target.width, target.height);
            float scale = 1.f;
            // The tolerance is 2e-4 for outputs within -1 to 1 and grows with the largest
            // magnitude beyond that: a peak of 50 allows 0.01.
            for (float value : t.v) scale = std::max(scale, std::fabs(value));
            int bad = 0;
            for (int b = 0; b < t.items; ++b)
                for (int y = 0; y < t.h; ++y)
                    for (int x = 0; x < t.w; ++x)
                        for (int c = 0; c < t.c; ++c) {
                            // Four channels share a texel and the slices lie side by side: channel
                            // 6 at x = 3 in a map 16 wide is lane 2 of column 16 + 3 = 19.
                            const size_t texel = static_cast<size_t>(b * t.h + y) * target.width + (c / 4) * t.w + x;
                            const float g = got[texel * 4 + c % 4], w = t.at(c, x, y, b);
                            if (std::fabs(g - w) > 2e-4f * scale && bad++ < 3)
                                ADD_FAILURE() << "layer " << j << " (type " << tiny.table[j].type << ") item " << b
                                              << " channel " << c << " at (" << x << ", " << y << "): gpu " << g
                                              << ", cpu " << w;
                        }
            EXPECT_EQ(bad, 0) << "layer " << j;
        }
    }

    static bool ItemIsZero(const RenderTarget& target, int itemHeight, int item) {
        const std::vector<float> got = ReadTextureRGBA(target.Texture(0), target.width, target.height);
        // Covers the item's whole band, unused lanes included: item 1 at height 16 and width 32 is
        // floats 2048 to 4095.
        for (size_t i = static_cast<size_t>(item) * itemHeight * target.width * 4;
             i < static_cast<size_t>(item + 1) * itemHeight * target.width * 4; ++i)
            if (got[i] != 0.f) return false;
        return true;
    }

    static int UnfusedCount(const GpuNet& gpu, const TinyNet& tiny) {
        int count = 0;
        for (size_t j = 0; j < tiny.table.size(); ++j)
            count += tiny.table[j].type == kSeparableLayer && !gpu.Fused(static_cast<int32_t>(j));
        return count;
    }
};

TEST_F(GpuNetTest, EveryLayerKindMatchesTheCpuComputation) {
    struct Case {
        const char* name;
        std::function<TinyNet()> make;
        int batch;
        std::vector<bool> fused;  // per layer, for separable blocks
        int programs;             // one per pass, shared by passes of one shape
    };
    const Case cases[] = {
        {"padded 5x5 stride-2 convolution", PaddedConvNet, 1, {}, 1},
        // Blocks 1 and 2 differ only in output channels and share both passes.
        {"separable blocks", SeparableNet, 2, {false, false, false, false, true, true}, 7},
        {"activations", ActivationNet, 1, {}, 11},
        {"squeeze, upsampling, decoder", SqueezeDecoderNet, 2, {}, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TinyNet tiny = c.make();
        const std::vector<uint8_t> blob = tiny.Blob();
        GpuNet gpu;
        ASSERT_TRUE(Create(gpu, tiny, blob, c.batch));
        // For the separable net, 6 layers and 3 unfused blocks make 9 passes, and 2 of these reuse
        // a program, which leaves the 7 in the table.
        EXPECT_EQ(gpu.ProgramCount(), c.programs);
        for (size_t j = 0; j < c.fused.size(); ++j) EXPECT_EQ(gpu.Fused(static_cast<int32_t>(j)), c.fused[j]) << j;

        const Tensor input = tiny.RandomInput(c.batch);
        Upload(gpu, input);
        const int32_t before = PassCounter;
        // An item count of 0 runs the whole batch, and -1 as the last layer runs to the end of the
        // table.
        gpu.Run(0, 0, -1);
        EXPECT_EQ(PassCounter - before, static_cast<int32_t>(tiny.table.size()) + UnfusedCount(gpu, tiny));
        ExpectLayersMatch(gpu, tiny, tiny.Forward(input, std::vector<bool>(static_cast<size_t>(c.batch), true), c.batch));
        gpu.Release();
    }
}

TEST_F(GpuNetTest, GatedItemIsZeroInEveryOutputAndTheOtherItemIsExact) {
    for (auto make : {SeparableNet, SqueezeDecoderNet}) {
        TinyNet tiny = make();
        const std::vector<uint8_t> blob = tiny.Blob();
        GpuNet gpu;
        ASSERT_TRUE(Create(gpu, tiny, blob, 2));
        const uint32_t gate = MakeGate({1.f, 0.4f});
        gpu.SetGate(gate);
        const Tensor input = tiny.RandomInput(2);
        Upload(gpu, input);
        gpu.Run(0, 0, -1);
        ExpectLayersMatch(gpu, tiny, tiny.Forward(input, {true, false}, 2));
        // The comparison above skips lanes past a layer's channel count, so they are checked here
        // on their own for the gated item.
        for (size_t j = 0; j < tiny.table.size(); ++j)
            EXPECT_TRUE(ItemIsZero(gpu.Output(static_cast<int32_t>(j)), tiny.table[j].OutH, 1)) << "layer " << j;
        if (make == SqueezeDecoderNet) {
            // The sigmoid layer's unused lanes are 0.5 where the item runs.
            const RenderTarget& sigmoid = gpu.Output(9);
            // Index 1 is the second lane of item 0's first texel; the layer has one channel, so
            // the lane is unused and holds the sigmoid of 0.
            EXPECT_FLOAT_EQ(ReadTextureRGBA(sigmoid.Texture(0), sigmoid.width, sigmoid.height)[1], 0.5f);
        }
        gpu.Release();
        EXPECT_EQ(gpu.Gate(), gate);  // the owner's texture stays the owner's
        glDeleteTextures(1, &gate);
    }
}

TEST_F(GpuNetTest, RunFollowsTheRowAndLayerRangeRules) {
    TinyNet tiny = SqueezeDecoderNet();
    const std::vector<uint8_t> blob = tiny.Blob();
    GpuNet gpu;
    ASSERT_TRUE(Create(gpu, tiny, blob, 4));
    const Tensor input = tiny.RandomInput(4);
    Upload(gpu, input);
    const int32_t layers = static_cast<int32_t>(tiny.table.size());

    int32_t before = PassCounter;
    gpu.Run(0, 0, -1);
    EXPECT_EQ(PassCounter - before, layers);
    ExpectLayersMatch(gpu, tiny, tiny.Forward(input, {true, true, true, true}, 4));

    GLint program = -1, unit = -1, framebuffer = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    EXPECT_EQ(program, 0);
    EXPECT_EQ(unit, GL_TEXTURE0);
    EXPECT_EQ(static_cast<uint32_t>(framebuffer), gpu.Output(layers - 1).framebuffer);
    // Asking for a unit's binding means making it active, so the active unit was checked before
    // and is put back to 0 after the loop.
    for (int u = 0; u < 6; ++u) {
        GLint bound = -1;
        glActiveTexture(GL_TEXTURE0 + u);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(bound, 0) << "unit " << u;
    }
    glActiveTexture(GL_TEXTURE0);

    before = PassCounter;
    // The first range ends before it starts and the second begins past the last layer; neither may
    // draw a pass.
    gpu.Run(3, 5, 2);
    gpu.Run(1, layers, layers + 3);
    EXPECT_EQ(PassCounter, before);

    // Two items of four, split over two runs: items 2 and 3 are cleared everywhere.
    gpu.Run(2, 0, 4);
    gpu.Run(2, 5, 99);
    EXPECT_EQ(PassCounter - before, layers);
    ExpectLayersMatch(gpu, tiny, tiny.Forward(input, {true, true, true, true}, 2));
    gpu.Release();
}

TEST_F(GpuNetTest, FusingRuleWeighsTheRepeatedDepthwiseWorkAgainstASecondPass) {
    struct Case {
        int cin, cout, size;
        bool fused;
    };
    // The last two cases stand on either side of the border at 16x16: slightly more channels turn
    // a fused block into two passes.
    const Case cases[] = {{24, 24, 64, false}, {96, 96, 8, true}, {48, 56, 16, true}, {56, 64, 16, false}};
    for (const Case& c : cases) {
        const LayerRecord r = Row(kSeparableLayer, 0, 3, 1, 1, c.cin, c.cout, c.size, c.size, 1);
        EXPECT_EQ(SeparableRunsFused(r), c.fused) << c.cin << " -> " << c.cout << " at " << c.size;
    }
}

TEST_F(GpuNetTest, NetsOnOneContextShareTheAtlasUntilTheLastTeardown) {
    TinyNet tiny = SeparableNet();
    const std::vector<uint8_t> blob = tiny.Blob();
    const int cached = SharedTextureCacheSize();
    GpuNet first, second;
    ASSERT_TRUE(Create(first, tiny, blob, 1));
    ASSERT_TRUE(Create(second, tiny, blob, 2));
    EXPECT_NE(first.Atlas(), 0u);
    EXPECT_EQ(first.Atlas(), second.Atlas());
    EXPECT_EQ(SharedTextureCacheSize(), cached + 1);

    const uint32_t atlas = first.Atlas();
    first.Release();
    // The second call must not give up a share again; otherwise the atlas would go while the other
    // net still draws from it.
    first.Release();
    EXPECT_FALSE(first.Ready());
    EXPECT_EQ(first.Atlas(), 0u);
    EXPECT_EQ(first.ProgramCount(), 0);
    EXPECT_FALSE(first.Output(0).Exists());
    EXPECT_EQ(SharedTextureCacheSize(), cached + 1);
    EXPECT_TRUE(glIsTexture(atlas));

    const Tensor input = tiny.RandomInput(2);
    Upload(second, input);
    second.Run(0, 0, -1);
    ExpectLayersMatch(second, tiny, tiny.Forward(input, {true, true}, 2));
    second.Release();
    EXPECT_EQ(SharedTextureCacheSize(), cached);
    EXPECT_FALSE(glIsTexture(atlas));
}

TEST_F(GpuNetTest, BuildFailsWhenTheAtlasCannotBeMade) {
    TinyNet tiny = SeparableNet();
    const std::vector<uint8_t> blob = tiny.Blob();
    const int cached = SharedTextureCacheSize();
    GpuNet gpu;
    // Zero atlas rows are the one bad argument, so the failure comes from the atlas, and the
    // checks below expect nothing left behind.
    EXPECT_FALSE(gpu.Create(tiny.table.data(), static_cast<int32_t>(tiny.table.size()), blob.data(), 0, tiny.inW,
                           tiny.inH, 1));
    EXPECT_FALSE(gpu.Ready());
    EXPECT_EQ(gpu.ProgramCount(), 0);
    EXPECT_FALSE(gpu.Input().Exists());
    EXPECT_FALSE(gpu.Output(0).Exists());
    EXPECT_EQ(SharedTextureCacheSize(), cached);
    const int32_t before = PassCounter;
    gpu.Run(0, 0, -1);
    EXPECT_EQ(PassCounter, before);
}

}  // namespace
