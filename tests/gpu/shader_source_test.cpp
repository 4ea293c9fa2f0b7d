// The one way shader texts are put together: whatever order the defines and
// pieces are given in, and however the pieces end, the program a real context
// compiles from them sees every define before its first piece and each piece
// on lines of its own.
#include <gtest/gtest.h>

#include <vector>

#include "gpu/gl.h"
#include "gpu/pass.h"
#include "gpu/render_target.h"
#include "gpu/screen_quad.h"
#include "gpu/shader_source.h"
#include "tests/support/gl_test.h"

namespace {

class ShaderSourceTest : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        ASSERT_TRUE(quad_.Create());
        ASSERT_TRUE(target_.Create(1, 1, GL_RGBA32F, false, 1));
    }
    void TearDown() override {
        quad_.Release();
        target_.Release();
        GlTest::TearDown();
    }
    // The red value the fragment stage writes, or -1 when it does not build.
    float Render(const ShaderSource& fragment) {
        ShaderProgram program;
        if (!program.Create(ScreenQuadVertexSource(), fragment)) return -1.f;
        {
            Pass pass(program, std::initializer_list<uint32_t>{});
            pass.Draw(target_, 1, 1, quad_);
        }
        program.Release();
        return ReadTextureRGBA(target_.Texture(), 1, 1)[0];
    }

    ScreenQuad quad_;
    RenderTarget target_;
};

}  // namespace

TEST_F(ShaderSourceTest, DefinesComeBeforeEveryPieceAndPiecesNeverRunTogether) {
    // No trailing newlines: joined as they are, "#ifdef" would not start a line.
    const char* output = "out vec4 o;";
    const char* value = "float Value() { return float(BASE) * 2.0; }";
    const char* flagged = "#ifdef DOUBLE\nfloat Scale() { return 2.0; }\n#else\nfloat Scale() { return 1.0; }\n#endif";
    const char* main = "void main() { o = vec4(Value() * Scale(), 0.0, 0.0, 1.0); }";
    struct Case {
        const char* name;
        ShaderSource source;
        float expected;
    };
    const Case cases[] = {
        {"defines after the pieces", ShaderSource{output, value, flagged, main}.Define("BASE", 3), 6.f},
        {"a flag", ShaderSource{output, value, flagged, main}.Define("BASE", 3).Define("DOUBLE"), 12.f},
        {"the defines of the right-hand source, used by the left-hand pieces",
         ShaderSource{output, value} + ShaderSource{flagged, main}.Define("DOUBLE").Define("BASE", 5), 20.f},
        {"a source of defines alone in front",
         ShaderSource().Define("BASE", 4) + ShaderSource{output, value, flagged} + main, 8.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Render(c.source), c.expected);
    }
}
