// The one pass helper: what it draws and clears, what it counts, and that it
// gives back every unit and the program it took.
#include <gtest/gtest.h>

#include <vector>

#include "gpu/gl.h"
#include "gpu/pass.h"
#include "gpu/pass_cost.h"
#include "gpu/pass_counter.h"
#include "gpu/render_target.h"
#include "gpu/screen_quad.h"
#include "tests/support/gl_test.h"

namespace {

// Two inputs so that two units are taken; the output is Src * Gain + Add.
const char* kScale = R"(#version 410 core
uniform sampler2D Src;
uniform sampler2D AddT;
uniform float Gain;
out vec4 o;
void main() {
    ivec2 p = ivec2(gl_FragCoord.xy);
    o = texelFetch(Src, p, 0) * Gain + texelFetch(AddT, p, 0);
}
)";

// The inputs and the target are 4 x 4 in RGBA32F, so small whole numbers come back exactly and can
// be compared with ==. source_ holds 1 and zero_ stays as Create made it, which the expected sums
// take to be zero. Both attachments of target_ start at 7, a value none of these passes writes, so
// a texel that still reads 7 was not touched.
class PassTest : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        ASSERT_TRUE(program_.CreateFromText(ScreenQuadVertexSource().Text(), kScale));
        ASSERT_TRUE(quad_.Create());
        ASSERT_TRUE(source_.Create(4, 4, GL_RGBA32F, false, 1));
        ASSERT_TRUE(zero_.Create(4, 4, GL_RGBA32F, false, 1));
        ASSERT_TRUE(target_.Create(4, 4, GL_RGBA32F, false, 2));
        Fill(source_, 0, 1.f);
        Fill(target_, 0, 7.f);
        Fill(target_, 1, 7.f);
    }
    // GL names can only be deleted while their context is current, so the objects go before the
    // base class has its turn.
    void TearDown() override {
        program_.Release();
        quad_.Release();
        source_.Release();
        zero_.Release();
        target_.Release();
        GlTest::TearDown();
    }
    // Sets all four channels of an attachment to one value. It ends with texture 0 bound on the
    // active unit, whatever was bound there before.
    static void Fill(const RenderTarget& target, int attachment, float value) {
        std::vector<float> pixels(static_cast<size_t>(target.width) * target.height * 4, value);
        glBindTexture(GL_TEXTURE_2D, target.Texture(attachment));
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, target.width, target.height, GL_RGBA, GL_FLOAT, pixels.data());
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    // Red channel of row y of an attachment of the target.
    std::vector<float> Row(int attachment, int y) const {
        const std::vector<float> texels = ReadTextureRGBA(target_.Texture(attachment), 4, 4);
        std::vector<float> row;
        // Texels lie row after row with four floats each: x = 1 in row 2 is texel 2 * 4 + 1 = 9,
        // so its red is float 36.
        for (int x = 0; x < 4; ++x) row.push_back(texels[(y * 4 + x) * 4]);
        return row;
    }

    ShaderProgram program_;
    ScreenQuad quad_;
    RenderTarget source_, zero_, target_;
};

TEST_F(PassTest, DrawsTheRowsItIsGivenAndClearsTheWholeTargetWhenAsked) {
    struct Case {
        bool clear;
        float belowRows;  // what rows 2 and 3, outside the viewport, hold afterwards
    };
    for (const Case& c : {Case{true, 0.f}, Case{false, 7.f}}) {
        SCOPED_TRACE(c.clear ? "clear" : "no clear");
        // The round before has drawn into the target, so each round starts again from 7.
        Fill(target_, 0, 7.f);
        Fill(target_, 1, 7.f);
        const int32_t before = PassCounter;
        {
            // This form names the sampler with each texture, so no Int calls are needed as in the
            // next test. The block ends the pass before anything is read back.
            Pass pass(program_, {{"Src", source_.Texture()}, {"AddT", zero_.Texture()}});
            pass.Float("Gain", 2.f);
            // The viewport covers rows 0 and 1, which become 1 * 2 + 0 = 2. The clear has to reach
            // rows 2 and 3 too, because glClear is not limited by the viewport.
            pass.Draw(target_, 4, 2, quad_, c.clear);
        }
        // The count is the same in both rounds: a clear is not a pass of its own.
        EXPECT_EQ(PassCounter - before, 1);
        EXPECT_EQ(Row(0, 0), std::vector<float>(4, 2.f));
        EXPECT_EQ(Row(0, 1), std::vector<float>(4, 2.f));
        EXPECT_EQ(Row(0, 2), std::vector<float>(4, c.belowRows));
        // The shader declares a single output, so the second attachment is checked only outside
        // the drawn rows, where nothing but the clear can change it.
        EXPECT_EQ(Row(1, 3), std::vector<float>(4, c.belowRows));
    }
}

TEST_F(PassTest, GivesBackUnitsAndProgramAndSkipsAMissingTarget) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    const int32_t before = PassCounter;
    {
        const uint32_t inputs[2] = {source_.Texture(), zero_.Texture()};
        // A plain array gives the textures units by position, so the samplers have to be pointed
        // at units 0 and 1 by hand.
        Pass pass(program_, inputs, 2);
        pass.Int("Src", 0);
        pass.Int("AddT", 1);
        pass.Float("Gain", 1.f);
        GLint active = 0, program = 0;
        glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        // Two units were taken, yet unit 0 has to be the active one again while the pass is still
        // open.
        EXPECT_EQ(active, GL_TEXTURE0);
        EXPECT_EQ(static_cast<uint32_t>(program), program_.Id());
        // Never created, so there is nothing to draw into. Draw must neither count a pass nor
        // change the framebuffer binding.
        RenderTarget missing;
        pass.Draw(missing, 4, 4, quad_);
    }
    EXPECT_EQ(PassCounter, before);
    // Starting from -1, a query that wrote nothing cannot be mistaken for the expected 0.
    GLint framebuffer = -1, program = -1, active = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(framebuffer, 0);
    EXPECT_EQ(program, 0);
    EXPECT_EQ(active, GL_TEXTURE0);
    for (int unit = 0; unit < 2; ++unit) {
        GLint bound = -1;
        glActiveTexture(GL_TEXTURE0 + unit);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(bound, 0) << "unit " << unit;
    }
    glActiveTexture(GL_TEXTURE0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The benchmarks' cost tally: nothing while off; on, every pass and copy with
// its fragments and the bytes its attachments take (RGBA32F: 16 a texel).
TEST_F(PassTest, CostTallyCountsPassesFragmentsAndBytesOnlyWhileOn) {
    auto drawRows = [&](int rows) {
        Pass pass(program_, {{"Src", source_.Texture()}, {"AddT", zero_.Texture()}});
        pass.Float("Gain", 1.f);
        pass.Draw(target_, 4, rows, quad_);
    };
    // Drawn while the tally is off, so the first read below must still say 0.
    drawRows(4);
    PassCostEnable(true);
    EXPECT_EQ(PassCostRead().passes, 0);
    drawRows(2);
    const PassCostTally one = PassCostRead();
    EXPECT_EQ(one.passes, 1);
    // A rasteriser may shade whole blocks around a small viewport; never fewer.
    EXPECT_GE(one.fragments, 8);
    if (!PassCostCountsInvocations()) {
        EXPECT_EQ(one.fragments, 8);
    }
    // With exactly 8 fragments this is 8 * 2 * 16 = 256 bytes.
    EXPECT_EQ(one.bytes, one.fragments * 2 * 16);  // two RGBA32F attachments
    RenderTarget copy;
    ASSERT_TRUE(copy.Create(4, 4, GL_RGBA32F, false, 2));
    ASSERT_TRUE(target_.CopyTo(copy));
    const PassCostTally two = PassCostRead();
    // The draw counted 1 and the copy adds 2. The copy adds bytes, 2 * 4 * 4 * 16 = 512, but no
    // fragments.
    EXPECT_EQ(two.passes, 3);  // one copy per attachment
    EXPECT_EQ(two.fragments, one.fragments);
    EXPECT_EQ(two.bytes, one.bytes + 2 * 4 * 4 * 16);
    PassCostEnable(false);
    drawRows(4);
    PassCostEnable(true);
    // Switching on starts a new tally: neither the three passes from before nor the one drawn
    // while off show up.
    EXPECT_EQ(PassCostRead().passes, 0);
    PassCostEnable(false);
    copy.Release();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
