// The whole-body skin module on a real GL context with the real segmentation
// network: the person mask against an independent CPU run of the original
// model, the eight-frame schedule, the blend to a new result, the face area,
// the still-picture shortcut and the hand-over between instances.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "beauty/output_pass.h"
#include "beauty/shader_sources.h"
#include "body/body_skin_source.h"
#include "body/body_skin.h"
#include "face/face_tables.h"
#include "gpu/gl.h"
#include "glsl_sources.h"
#include "gpu/pass_counter.h"
#include "gpu/render_target.h"
#include "gpu/screen_quad.h"
#include "tests/support/float_image.h"
#include "tests/support/gl_test.h"
#include "tests/support/png_image.h"
#include "tests/support/test_seam.h"
#include "tests/support/tflite_reference.h"
#include "tools/network_tables.h"

namespace {

constexpr int kW = BodySkin::kViewWidth;
constexpr int kH = BodySkin::kViewHeight;

// A float data texture of w x h texels, row 0 first.
uint32_t DataTexture(int w, int h, const std::vector<float>& texels) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, w, h, 0, GL_RGBA, GL_FLOAT, texels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

// The largest value of a 256 x 144 map over the 3 x 3 texels around (x, y).
float Max3x3(const std::vector<float>& map, int stride, int x, int y) {
    float m = 0.f;
    for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i) {
            const int xi = std::clamp(x + i, 0, kW - 1), yj = std::clamp(y + j, 0, kH - 1);
            m = std::max(m, map[(size_t(yj) * kW + xi) * stride]);
        }
    return m;
}

class BodySkinTest : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        ASSERT_TRUE(LoadImage(TestDataPath("astronaut_wide_256x144.png"), picture_));
        mirrored_ = picture_;
        for (int y = 0; y < picture_.height; ++y)
            for (int x = 0; x < picture_.width; ++x)
                std::copy_n(picture_.At(picture_.width - 1 - x, y), 4, mirrored_.At(x, y));
        host_ = UploadImage(picture_);
        hostMirrored_ = UploadImage(mirrored_);
        SetBox(0.f, 0.f, float(kW), float(kH));
        faceTable_ = DataTexture(FaceCol::kWidth, kFaceSlots, std::vector<float>(FaceCol::kWidth * kFaceSlots * 4));
        repeat_ = DataTexture(1, 1, std::vector<float>(4, 0.f));
        ASSERT_TRUE(body_.Create(SlotPreludeSource() + PicturePreludeSource()));
        frame_.host = host_;
        frame_.imgSize[0] = float(kW);
        frame_.imgSize[1] = float(kH);
        frame_.box = box_;
        frame_.faceTable = faceTable_;
        frame_.repeat = repeat_;
        frame_.sigma = 0.05f;
        frame_.eps = 0.004f;
        frame_.faces = 1;
        frame_.fps = 30.f;
    }
    void TearDown() override {
        body_.Release();
        const GLuint textures[] = {host_, hostMirrored_, box_, faceTable_, repeat_};
        glDeleteTextures(5, textures);
        GlTest::TearDown();
    }

    void SetBox(float x0, float y0, float x1, float y1) {
        if (box_ != 0) glDeleteTextures(1, &box_);
        box_ = DataTexture(1, 1, {x0, y0, x1, y1});
        frame_.box = box_;
    }
    // One frame; the first after Setup or a reset passes reset.
    void Frames(int count, bool reset = false) {
        for (int i = 0; i < count; ++i) {
            frame_.reset = reset && i == 0;
            body_.RunFrame(frame_);
        }
        frame_.reset = false;
    }
    std::vector<float> Mask(const BodySkin& body) const { return ReadTextureRGBA(body.MaskTexture(), kW, kH + 1); }
    // The output pass over the picture with the body path of `body` on, at
    // full smoothing; the viewport is the caller's.
    OutputPassInputs BodyOutput(const BodySkin& body) const {
        OutputPassInputs in;
        in.hostTexture = host_;
        in.imgSize[0] = float(kW);
        in.imgSize[1] = float(kH);
        in.body.mask = body.MaskTexture();
        in.body.coefficientA = body.CoefficientA();
        in.body.coefficientB = body.CoefficientB();
        in.body.on = 1;
        in.body.blur = 1.f;
        in.body.detail = 0.3f;
        return in;
    }
    static const float* Info(const std::vector<float>& mask, int i) { return &mask[(size_t(kH) * kW + i) * 4]; }
    static const float* At(const std::vector<float>& mask, int x, int y) { return &mask[(size_t(y) * kW + x) * 4]; }

    FloatImage picture_, mirrored_;
    GLuint host_ = 0, hostMirrored_ = 0, box_ = 0, faceTable_ = 0, repeat_ = 0;
    BodySkin body_;
    BodyFrame frame_;
};

TEST_F(BodySkinTest, FirstMaskOnTheEighthFrameMatchesTheReferenceSegmentation) {
    frame_.reset = true;
    for (int f = 1; f <= 8; ++f) {
        Frames(1, f == 1);
        const std::vector<float> mask = Mask(body_);
        EXPECT_EQ(Info(mask, 1)[1] > 0.5f, f == 8) << "mask valid after frame " << f;
        EXPECT_EQ(body_.Generation(), f == 8 ? 0 : -1);
    }
    EXPECT_EQ(body_.Counters().viewPasses, 1);
    EXPECT_EQ(body_.Counters().netSlices, 8);
    const std::vector<float> mask = Mask(body_);
    const float view[4] = {128.f, 72.f, 256.f, 144.f};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(Info(mask, 0)[i], view[i], 0.1f);
    EXPECT_EQ(Info(mask, 4)[0], 0.f);  // generation 0 taken on this frame
    EXPECT_EQ(Info(mask, 4)[1], 0.f);

    // The person, not the background: face and chest in, wall and flag out.
    EXPECT_GT(At(mask, 112, 60)[0], 0.9f);
    EXPECT_GT(At(mask, 120, 135)[0], 0.9f);
    EXPECT_LT(At(mask, 180, 30)[0], 0.1f);
    EXPECT_LT(At(mask, 10, 10)[0], 0.1f);

    TfliteReference reference;
    std::string error;
    if (!reference.Load(ModelCachePath(SegmentationTable().modelFile), &error))
        GTEST_SKIP() << "model file missing (" << error << "); run tools/fetch_models.sh";
    RgbImage photo;
    ASSERT_TRUE(ReadPng(TestDataPath("astronaut_wide_256x144.png"), &photo));
    std::vector<float> input(photo.rgb.size());
    for (size_t i = 0; i < input.size(); ++i) input[i] = photo.rgb[i] / 255.f;
    reference.Run(input);
    const std::vector<float>& seg = reference.Values("segment_back");
    ASSERT_EQ(seg.size(), size_t(kW) * kH);
    float worst = 0.f;
    int both = 0, either = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const float gpu = At(mask, x, y)[0], ref = Max3x3(seg, 1, x, y);
            worst = std::max(worst, std::fabs(gpu - ref));
            both += gpu > 0.5f && ref > 0.5f;
            either += gpu > 0.5f || ref > 0.5f;
        }
    std::printf("body mask against the reference: largest difference %.4f, IoU %.4f\n", worst,
                float(both) / float(std::max(either, 1)));
    EXPECT_LT(worst, 0.01f);
    EXPECT_GT(float(both) / float(std::max(either, 1)), 0.98f);
}

TEST_F(BodySkinTest, NewResultBlendsInOverEightFramesUnlessTheViewMoved) {
    Frames(8, true);
    const std::vector<float> first = Mask(body_);
    frame_.host = hostMirrored_;
    Frames(8);
    ASSERT_EQ(body_.Generation(), 1);
    const std::vector<float> seg = ReadTextureRGBA(body_.Net().Output(body_.Net().LayerCount() - 1).Texture(0), kW, kH);
    const std::vector<float> taken = Mask(body_);
    EXPECT_EQ(Info(taken, 4)[1], 0.f);  // shown 1/8 of the way on the taking frame
    float worstLatest = 0.f, worstShown = 0.f;
    for (int y = 0; y < kH; y += 3)
        for (int x = 0; x < kW; x += 3) {
            const float m = Max3x3(seg, 4, x, y), before = At(first, x, y)[0];
            worstLatest = std::max(worstLatest, std::fabs(At(taken, x, y)[0] - std::max(m, 0.5f * (before + m))));
            worstShown = std::max(worstShown, std::fabs(At(taken, x, y)[1] - before));
        }
    EXPECT_LT(worstLatest, 2e-3f);
    EXPECT_LT(worstShown, 2e-3f);
    for (int k = 1; k < 8; ++k) {
        Frames(1);
        EXPECT_EQ(Info(Mask(body_), 4)[1], float(k)) << "blend progress " << k << " frames after the result";
    }

    // A moved view shows the new mask at once.
    SetBox(0.f, 0.f, 200.f, float(kH));
    Frames(8);
    ASSERT_EQ(body_.Generation(), 2);
    const std::vector<float> moved = Mask(body_);
    for (int y = 0; y < kH; y += 7)
        for (int x = 0; x < kW; x += 7) ASSERT_EQ(At(moved, x, y)[0], At(moved, x, y)[1]) << x << ", " << y;
}

TEST_F(BodySkinTest, StillPictureRunsNoNetworkOnceItsMaskIsValid) {
    // A face at the picture centre, turned picture: the view and the face area follow.
    std::vector<float> face(FaceCol::kWidth * kFaceSlots * 4, 0.f);
    face[FaceCol::kState * 4] = 1.f;
    const float tile[4] = {128.f, 72.f, 100.f, 0.f};
    std::copy_n(tile, 4, &face[FaceCol::kTile * 4]);
    glDeleteTextures(1, &faceTable_);
    faceTable_ = DataTexture(FaceCol::kWidth, kFaceSlots, face);
    frame_.faceTable = faceTable_;
    frame_.headWay = 1;

    // still flag per frame -> network slices run and passes drawn on that frame
    struct Step {
        bool still;
        int slices;
        int passes;
    };
    const int net = 0;  // marks frames whose passes include network work
    const Step steps[] = {
        {false, 1, net}, {false, 1, net}, {false, 1, net},  // a run starts
        {true, 1, net},  {true, 1, net},  {true, 1, net},  {true, 1, net},  {true, 1, net},  // still: it finishes
        {true, 0, 6},    {true, 0, 1},    {true, 0, 1},    {true, 0, 1},    {true, 0, 6},  // shortcut frames
        {false, 1, net},  // moving again
    };
    int frame = 0;
    for (const Step& step : steps) {
        frame_.still = step.still;
        frame_.reset = frame == 0;
        const int64_t slices = body_.Counters().netSlices;
        const int32_t passes = PassCounter;
        body_.RunFrame(frame_);
        ++frame;
        EXPECT_EQ(body_.Counters().netSlices - slices, step.slices) << "frame " << frame;
        if (step.passes != net) {
            EXPECT_EQ(PassCounter - passes, step.passes) << "frame " << frame;
        }
        const float z = At(Mask(body_), kW / 2, kH / 2)[2];
        // Eased in by 8 / Fps a frame from the first result on (the view is known from then).
        EXPECT_NEAR(z, std::clamp((frame - 7) * 8.f / 30.f, 0.f, 1.f), 2e-3f) << "face area, frame " << frame;
    }
    const std::vector<float> mask = Mask(body_);
    // "Head Way" 1: a quarter turn, the box's width and height swapped before
    // the widening (the info row holds half floats).
    EXPECT_NEAR(Info(mask, 1)[0], -1.5707963f, 1e-3f);
    EXPECT_NEAR(Info(mask, 0)[2], 256.f * 256.f / 144.f, 0.5f);
    EXPECT_NEAR(Info(mask, 0)[3], 256.f, 0.5f);
}

TEST_F(BodySkinTest, PictureFrozenFromTheStartTakesItsResultAfterEightRepeats) {
    glDeleteTextures(1, &repeat_);
    repeat_ = DataTexture(1, 1, {1.f, 0.f, 0.f, 0.f});  // every picture repeats the one before
    frame_.repeat = repeat_;
    for (int f = 1; f <= 10; ++f) {
        Frames(1, f == 1);
        const std::vector<float> mask = Mask(body_);
        EXPECT_EQ(Info(mask, 1)[1] > 0.5f, f == 10) << "frame " << f;
        if (f < 10) {
            EXPECT_EQ(Info(mask, 4)[2], float(f - 1)) << "repeats counted after frame " << f;
        }
    }
    // Later results on a repeated picture are not taken.
    Frames(8);
    ASSERT_EQ(body_.Generation(), 1);
    EXPECT_EQ(Info(Mask(body_), 4)[0], 0.f);
}

TEST_F(BodySkinTest, ResetForgetsTheMaskAndAdoptionCopiesIt) {
    BodySkin follower;
    ASSERT_TRUE(follower.Create(SlotPreludeSource() + PicturePreludeSource()));
    EXPECT_TRUE(follower.AdoptFrom(body_));  // nothing valid to take: a reset
    EXPECT_FALSE(follower.MaskValid());

    Frames(8, true);
    ASSERT_TRUE(follower.AdoptFrom(body_));
    EXPECT_TRUE(follower.MaskValid());
    EXPECT_EQ(follower.Generation(), 0);
    EXPECT_EQ(follower.Phase(), 0);
    EXPECT_EQ(Mask(follower), Mask(body_));

    body_.ResetMask();
    EXPECT_EQ(body_.Generation(), -1);
    for (int f = 1; f <= 8; ++f) {
        Frames(1);
        EXPECT_EQ(Info(Mask(body_), 1)[1] > 0.5f, f == 8) << "after the reset, frame " << f;
    }
    follower.Release();
}

// The statistics and blurs work only on the grid cells a picture pass can
// read and those within their taps' reach, the blurs only where skin lies
// within their reach: the output pass must draw the same
// bytes as with coefficients filtered over the whole grid, at a narrow and a
// wide smoothing radius, while cells away from the person were left out.
TEST_F(BodySkinTest, FilterOnTheCellsThePicturePassesReadDrawsTheSamePicture) {
    BodySkin whole, strips;
    ASSERT_TRUE(whole.Create(SlotPreludeSource() + PicturePreludeSource()));
    TestSeam::FilterWholeGrid(whole, true);
    // strips: the cells as a context without large point sprites draws them.
    TestSeam::RefusePoints(true);
    ASSERT_TRUE(strips.Create(SlotPreludeSource() + PicturePreludeSource()));
    TestSeam::RefusePoints(false);
    OutputPass output;
    ScreenQuad quad;
    ASSERT_TRUE(output.Create(glsl::plugin_twin_guard, BodySkinSource()));
    ASSERT_TRUE(quad.Create());
    RenderTarget target;
    ASSERT_TRUE(target.Create(kW, kH, GL_RGBA8, false, 1));
    for (float sigma : {0.05f, 0.6f}) {
        frame_.sigma = sigma;
        for (int i = 0; i < 12; ++i) {
            frame_.reset = i == 0;
            body_.RunFrame(frame_);
            whole.RunFrame(frame_);
            strips.RunFrame(frame_);
        }
        frame_.reset = false;
        ASSERT_TRUE(body_.MaskValid());
        std::vector<float> drawn[3];
        for (int k = 0; k < 3; ++k) {
            OutputPassInputs in = BodyOutput(k == 0 ? body_ : k == 1 ? whole : strips);
            in.viewport[2] = float(kW);
            in.viewport[3] = float(kH);
            in.exact = 1;
            in.body.color = 0.5f;
            glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
            glViewport(0, 0, kW, kH);
            output.Draw(in, quad);
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            drawn[k] = ReadTextureRGBA(target.Texture(), kW, kH);
        }
        EXPECT_EQ(drawn[0], drawn[1]) << "sigma " << sigma;
        EXPECT_EQ(drawn[0], drawn[2]) << "sigma " << sigma << ", drawn as strips";
        const std::vector<float> a = ReadTextureRGBA(body_.CoefficientA(), BodySkin::kGridWidth, BodySkin::kGridHeight);
        const std::vector<float> b = ReadTextureRGBA(whole.CoefficientA(), BodySkin::kGridWidth, BodySkin::kGridHeight);
        int leftOut = 0;
        for (size_t i = 0; i < a.size(); i += 4) leftOut += a[i + 3] == 0.f && b[i + 3] != 0.f ? 1 : 0;
        EXPECT_GT(leftOut, 1000) << "sigma " << sigma << ": no cell was left out";
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    target.Release();
    output.Release();
    quad.Release();
    whole.Release();
    strips.Release();
}

// The output pass runs its full program only on the cells the body path may
// touch and copies the picture elsewhere: the result must be the full
// program's over every cell, byte for byte, texel for texel and scaled to
// viewports whose sides are no multiple of the cell side.
TEST_F(BodySkinTest, OutputPassOnMarkedCellsMatchesTheFullPassEverywhere) {
    Frames(12, true);
    ASSERT_TRUE(body_.MaskValid());
    OutputPass output, strips;  // strips: marked cells as a context without large point sprites draws them
    ScreenQuad quad;
    ASSERT_TRUE(output.Create(glsl::plugin_twin_guard, BodySkinSource()));
    TestSeam::RefusePoints(true);
    ASSERT_TRUE(strips.Create(glsl::plugin_twin_guard, BodySkinSource()));
    TestSeam::RefusePoints(false);
    ASSERT_TRUE(quad.Create());
    OutputPassInputs in = BodyOutput(body_);

    struct Viewport {
        int width, height, exact;
    };
    for (const Viewport v : {Viewport{kW, kH, 1}, Viewport{301, 170, 0}, Viewport{200, 113, 0}}) {
        in.viewport[2] = float(v.width);
        in.viewport[3] = float(v.height);
        in.exact = v.exact;
        std::vector<float> drawn[4];
        for (int mode = 0; mode < 4; ++mode) {  // marked cells, every cell, body path off, marked cells as strips
            RenderTarget target;
            ASSERT_TRUE(target.Create(v.width, v.height, GL_RGBA8, false, 1));
            glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
            glViewport(0, 0, v.width, v.height);
            TestSeam::DrawEveryCell(output, mode == 1);
            in.body.on = mode == 2 ? 0 : 1;
            (mode == 3 ? strips : output).Draw(in, quad);
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            drawn[mode] = ReadTextureRGBA(target.Texture(), v.width, v.height);
            target.Release();
        }
        int differing = 0, changed = 0;
        for (size_t i = 0; i < drawn[0].size(); ++i) {
            differing += drawn[0][i] != drawn[1][i] || drawn[3][i] != drawn[1][i];
            changed += drawn[1][i] != drawn[2][i];
        }
        EXPECT_EQ(differing, 0) << v.width << " x " << v.height;
        EXPECT_GT(changed, 200) << v.width << " x " << v.height << ": the body path changed too little to tell";
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    output.Release();
    strips.Release();
    quad.Release();
}

}  // namespace
