// The shared shader functions every beauty pass builds on, evaluated on the GPU.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "beauty/shader_sources.h"
#include "gpu/gl.h"
#include "gpu/render_target.h"
#include "gpu/screen_quad.h"
#include "gpu/shader_program.h"
#include "tests/support/gl_test.h"

namespace {

// Each case is one fragment of a 1-pixel-high target; "Case" selects it.
const char* kProbe = R"(
uniform int Case;
uniform vec4 Arg;
out vec4 o;
void main()
{
    if (Case == 0) o = vec4(AtlasUV(int(Arg.x), vec2(0.5, Arg.y), Arg.z), 0.0, 0.0);
    else if (Case == 1) o = HostAt(Arg.xy);
    else if (Case == 2) o = vec4(Straight(Arg), 0.0);
    else if (Case == 3) o = vec4(SkinLike(Arg.rgb, vec4(0.1, 0.2, 0.5, 0.0), vec4(0.01), 0.0),
                                 FaceHue(Arg.rgb, vec4(0.1, 0.2, 0.5, 0.0)), 0.0, 0.0);
    else if (Case == 4) o = vec4(Whiten(Arg.rgb, Arg.w), dot(Whiten(Arg.rgb, Arg.w), kY));
    else o = vec4(Rosy(Arg.rgb, Arg.w), 0.0);
}
)";

// Runs single calls of the shared shader functions on the GPU: the probe's main is appended to the
// preludes, drawn into one pixel and read back as four floats. Eval reads the picture size and UV
// limit from members, which describe a 1x1 picture until MakePaddedHost replaces them, so a test
// that samples the host must call that first.
class ShaderLibraryTest : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        // The probe goes last because GLSL needs a function declared before it is called, and its
        // main calls into the preludes.
        ASSERT_TRUE(program_.Create(ScreenQuadVertexSource(), SlotPreludeSource() + PicturePreludeSource() + kProbe));
        ASSERT_TRUE(quad_.Create());
        // A float target keeps results below 0 or above 1 as they are; a normalised format would
        // clamp them and hide the clipping that the whitening test looks for.
        ASSERT_TRUE(target_.Create(1, 1, GL_RGBA32F, false, 1));
    }
    void TearDown() override {
        program_.Release();
        quad_.Release();
        target_.Release();
        // Only tests that called MakePaddedHost own a texture here. It goes before
        // GlTest::TearDown, like the other GL objects.
        if (host_ != 0) glDeleteTextures(1, &host_);
        GlTest::TearDown();
    }

    // Sets every probe uniform anew on each call, so no result depends on an earlier case. The
    // program has to be current first, since glUniform calls act on the program in use.
    std::vector<float> Eval(int which, float a, float b, float c, float d, int slots = 4) {
        glUseProgram(program_.Id());
        glUniform1i(program_.UniformLocation("Case"), which);
        glUniform4f(program_.UniformLocation("Arg"), a, b, c, d);
        glUniform1i(program_.UniformLocation("B"), slots);
        glUniform1i(program_.UniformLocation("Host"), 0);
        glUniform2f(program_.UniformLocation("ImgSize"), imgSize_[0], imgSize_[1]);
        glUniform2f(program_.UniformLocation("MaxUV"), maxUV_[0], maxUV_[1]);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, host_);
        glBindFramebuffer(GL_FRAMEBUFFER, target_.framebuffer);
        glViewport(0, 0, 1, 1);
        quad_.Draw();
        glBindTexture(GL_TEXTURE_2D, 0);
        glUseProgram(0);
        return ReadTextureRGBA(target_.textures[0], 1, 1);
    }

    // A 4x2 picture inside an 8x4 texture whose padding is bright red.
    void MakePaddedHost() {
        std::vector<float> pixels(8 * 4 * 4);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x) {
                float* p = &pixels[(y * 8 + x) * 4];
                const bool inside = x < 4 && y < 2;
                // Red encodes the column and green the row, so a result tells which texel was
                // read: texel (3, 0) holds red 0.3 and green 0, texel (0, 1) red 0 and green 0.5.
                p[0] = inside ? 0.1f * x : 1.f;
                p[1] = inside ? 0.5f * y : 0.f;
                p[2] = inside ? 0.25f : 0.f;
                p[3] = 1.f;
            }
        glGenTextures(1, &host_);
        glBindTexture(GL_TEXTURE_2D, host_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, 8, 4, 0, GL_RGBA, GL_FLOAT, pixels.data());
        // Only level 0 is uploaded, and the default minifying filter needs mipmaps, so it must be
        // replaced. Linear filtering also makes a sample too near the picture's edge blend in
        // padding, which the test relies on.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glBindTexture(GL_TEXTURE_2D, 0);
        imgSize_[0] = 4;
        imgSize_[1] = 2;
        // The picture fills 4 of 8 columns and 2 of 4 rows, hence 0.5 both ways.
        maxUV_[0] = 0.5f;
        maxUV_[1] = 0.5f;
    }

    ShaderProgram program_;
    ScreenQuad quad_;
    RenderTarget target_;
    GLuint host_ = 0;
    float imgSize_[2] = {1, 1};
    float maxUV_[2] = {1, 1};
};

TEST_F(ShaderLibraryTest, AtlasLookupsStayInsideTheirSlotsBand) {
    for (float res : {16.f, 64.f, 128.f, 512.f}) {
        for (int b = 0; b < 4; ++b) {
            for (float t : {-0.5f, 0.f, 1.f, 1.5f}) {
                // With b = 1 and res = 16, v * 64 must lie from 16.5 to 31.5. The t values -0.5
                // and 1.5 point outside the band and must be held at its edge.
                const float v = Eval(0, float(b), t, res, 0)[1];
                // Texel rows of slot b span [b, b + 1) / 4; filtered taps reach half a texel.
                EXPECT_GE(v * 4.f * res, b * res + 0.5f - 1e-3f) << b << " " << t << " " << res;
                EXPECT_LE(v * 4.f * res, (b + 1) * res - 0.5f + 1e-3f) << b << " " << t << " " << res;
            }
        }
    }
}

TEST_F(ShaderLibraryTest, HostSamplesNeverReachThePaddedArea) {
    MakePaddedHost();
    struct Case {
        float x, y;      // picture point, y down
        float r, g;      // expected straight colour
    };
    // FloatImage row 0 (top) is texture row 1 (textures start at the bottom).
    const Case cases[] = {
        {0.5f, 0.5f, 0.0f, 0.5f},    // top-left texel centre
        {-10.f, -10.f, 0.0f, 0.5f},  // beyond the corner: nearest edge texel centre
        {3.5f, 1.5f, 0.3f, 0.0f},    // bottom-right texel centre
        {50.f, 50.f, 0.3f, 0.0f},    // far beyond: still inside the picture
    };
    for (const Case& c : cases) {
        const std::vector<float> v = Eval(1, c.x, c.y, 0, 0);
        // One percent of padding mixed into the bottom-right texel would lift red from 0.3 to
        // 0.307, far beyond this tolerance.
        EXPECT_NEAR(v[0], c.r, 1e-4) << c.x << "," << c.y;
        EXPECT_NEAR(v[1], c.g, 1e-4) << c.x << "," << c.y;
    }
}

TEST_F(ShaderLibraryTest, StraightColourAndModelFreeSkinTests) {
    // Dividing by an alpha this small would give 5000; nearly transparent input must yield exactly
    // 0 instead.
    const std::vector<float> black = Eval(2, 0.5f, 0.5f, 0.5f, 1e-4f);
    EXPECT_EQ(black[0], 0.f);
    EXPECT_EQ(black[1], 0.f);
    const std::vector<float> half = Eval(2, 0.2f, 0.1f, 0.05f, 0.5f);
    // 0.2 divided by alpha 0.5.
    EXPECT_NEAR(half[0], 0.4f, 1e-6);
    for (float g : {0.0f, 0.3f, 0.9f}) {
        // Runs from strong green (0, 1, 0.2) to strong red (0.9, 0.1, 0.2), so the result cannot
        // hang on the colour.
        const std::vector<float> v = Eval(3, g, 1.f - g, 0.2f, 0);
        EXPECT_EQ(v[0], 1.f);  // no skin model: everything may be skin
        EXPECT_EQ(v[1], 1.f);
    }
}

TEST_F(ShaderLibraryTest, WhitenBrightensGreyAndNeverClips) {
    const std::vector<float> grey = Eval(4, 0.5f, 0.5f, 0.5f, 0.5f);
    // The fourth output is the whitened colour's dot product with kY.
    EXPECT_GT(grey[3], 0.5f + 0.05f);
    EXPECT_NEAR(grey[0], grey[1], 0.02f);  // stays grey apart from the slight warm shift
    EXPECT_NEAR(grey[1], grey[2], 0.03f);
    // Red starts at its limit and the strength is full, so an unbounded gain would overshoot 1.
    const std::vector<float> bright = Eval(4, 1.0f, 0.85f, 0.7f, 1.0f);
    for (int i = 0; i < 3; ++i) {
        EXPECT_GE(bright[i], -1e-5f);
        EXPECT_LE(bright[i], 1.f + 1e-5f);
    }
    // Strength 0 must return the input colour.
    const std::vector<float> untouched = Eval(4, 0.3f, 0.2f, 0.1f, 0.0f);
    EXPECT_NEAR(untouched[0], 0.3f, 1e-6);
}

TEST_F(ShaderLibraryTest, RosyLeavesBlackAndWhiteAlone) {
    for (float v : {0.f, 1.f}) {
        // Full strength, so the two ends of the range hold by the curve itself and not through a
        // weak setting.
        const std::vector<float> c = Eval(5, v, v, v, 1.f);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(c[i], v, 1e-5) << v;
    }
    const std::vector<float> mid = Eval(5, 0.5f, 0.5f, 0.5f, 1.f);
    EXPECT_GT(mid[0], mid[2]);  // pink: more red than blue
}

}  // namespace
