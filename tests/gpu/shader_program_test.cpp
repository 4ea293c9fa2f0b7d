// Programs and constant textures shared per GL context.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gpu/gl.h"
#include "gpu/screen_quad.h"
#include "gpu/shader_program.h"
#include "gpu/shared_texture_cache.h"
#include "plugin/host_log.h"
#include "tests/support/gl_test.h"

namespace {

// The log hook is a plain function without a data pointer, so the lines have to go into a global.
// Each text is copied into a string and stays readable after the call that logged it has returned.
std::vector<std::string> gLog;
void CollectLog(const char* text) { gLog.emplace_back(text); }

// Gain feeds the output, so the linker cannot drop it and its location is 0 or more.
const char* kFragment = R"(#version 410 core
uniform float Gain;
out vec4 o;
void main() { o = vec4(Gain); }
)";

// Differs from kFragment, so it must get a program of its own.
const char* kOtherFragment = R"(#version 410 core
out vec4 o;
void main() { o = vec4(1.0); }
)";

// Each test starts with an empty log and with CollectLog in place, so the lines it counts are its
// own. The hook is taken out again before the base class cleans up.
class ShaderProgramTest : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        gLog.clear();
        SetHostLog(CollectLog);
    }
    void TearDown() override {
        SetHostLog(nullptr);
        GlTest::TearDown();
    }
};

TEST_F(ShaderProgramTest, IdenticalSourcesShareOneProgramUntilTheLastRelease) {
    ShaderProgram a, b;
    ASSERT_TRUE(a.CreateFromText(ScreenQuadVertexSource().Text(), kFragment));
    ASSERT_TRUE(b.CreateFromText(ScreenQuadVertexSource().Text(), kFragment));
    EXPECT_EQ(a.Id(), b.Id());
    EXPECT_EQ(ProgramCacheSize(), 1);
    // Release sets the handle's own id to 0, so the number is kept to ask GL about the program
    // afterwards.
    const uint32_t id = a.Id();
    a.Release();
    EXPECT_EQ(a.Id(), 0u);
    // b still holds the program, so the first release only lowers the count from 2 to 1.
    EXPECT_TRUE(glIsProgram(id));
    EXPECT_GE(b.UniformLocation("Gain"), 0);
    b.Release();
    EXPECT_FALSE(glIsProgram(id));
    EXPECT_EQ(ProgramCacheSize(), 0);
    b.Release();  // releasing an empty handle is harmless
}

TEST_F(ShaderProgramTest, RebuildingWithOtherSourcesLowersTheOldProgramsCount) {
    ShaderProgram a, b;
    ASSERT_TRUE(a.CreateFromText(ScreenQuadVertexSource().Text(), kFragment));
    ASSERT_TRUE(b.CreateFromText(ScreenQuadVertexSource().Text(), kFragment));
    const uint32_t shared = a.Id();
    // Building again gives up a's share of the old program, which leaves b as its only holder.
    ASSERT_TRUE(a.CreateFromText(ScreenQuadVertexSource().Text(), kOtherFragment));
    EXPECT_NE(a.Id(), shared);
    EXPECT_EQ(ProgramCacheSize(), 2);
    b.Release();
    // Had the rebuild not lowered the count, b's release would have left 1 and the program would
    // live on.
    EXPECT_FALSE(glIsProgram(shared));
    a.Release();
}

TEST_F(ShaderProgramTest, TwoContextsGetTwoPrograms) {
    ShaderProgram a, b;
    ASSERT_TRUE(a.CreateFromText(ScreenQuadVertexSource().Text(), kFragment));
    HeadlessContext other;
    ASSERT_TRUE(other.Create(4, 1));
    // The new context is current now, so the same texts need a second program: a program's name
    // means nothing in a context that does not share objects with its own.
    ASSERT_TRUE(b.CreateFromText(ScreenQuadVertexSource().Text(), kFragment));
    EXPECT_EQ(ProgramCacheSize(), 2);
    // Released while its own context is still current, and before that context goes away.
    b.Release();
    other.Release();
    // a's id can only be asked about, and its program only deleted, in the context it was made in.
    ASSERT_TRUE(context_.MakeCurrent());
    EXPECT_TRUE(glIsProgram(a.Id()));
    a.Release();
}

TEST_F(ShaderProgramTest, UniformLocationsAreCachedAndMissingOnesStayMinusOne) {
    ShaderProgram empty;
    // Without a program the answer is -1, the same as for a name the program does not have.
    EXPECT_EQ(empty.UniformLocation("Gain"), -1);
    ShaderProgram program;
    ASSERT_TRUE(program.CreateFromText(ScreenQuadVertexSource().Text(), kFragment));
    const int32_t gain = program.UniformLocation("Gain");
    EXPECT_GE(gain, 0);
    // A name held in another buffer is found by its text, not its address.
    std::string copy = "Gain";
    EXPECT_EQ(program.UniformLocation(copy.c_str()), gain);
    EXPECT_EQ(program.UniformLocation("NotThere"), -1);
    // Asked twice on purpose: a remembered miss must give the same answer as the first lookup.
    EXPECT_EQ(program.UniformLocation("NotThere"), -1);
    program.Release();
}

TEST_F(ShaderProgramTest, CompileAndLinkFailuresLogOneLineNamingTheStage) {
    struct Case {
        const char* vertex;
        const char* fragment;
        const char* stage;
    };
    const char* badVertex = "#version 410 core\nvoid main() { gl_Position = undefined_thing; }\n";
    const char* badFragment = "#version 410 core\nout vec4 o;\nvoid main() { o = nope; }\n";
    // Links fail when the stages disagree on a varying's type.
    const char* unmatchedFragment = "#version 410 core\nin vec3 uv01;\nout vec4 o;\nvoid main() { o = vec4(uv01, 1.0); }\n";
    // The cases hold bare pointers into this string, so it must live as long as they do.
    const std::string quadVertex = ScreenQuadVertexSource().Text();
    const Case cases[] = {
        {badVertex, kFragment, "Velvora: vertex shader failed: "},
        {quadVertex.c_str(), badFragment, "Velvora: fragment shader failed: "},
        {quadVertex.c_str(), unmatchedFragment, "Velvora: shader link failed: "},
    };
    // Each case breaks one stage only, so the stage named in the log is certain. A failure leaves
    // an empty handle and exactly one line.
    for (const Case& c : cases) {
        gLog.clear();
        ShaderProgram program;
        EXPECT_FALSE(program.CreateFromText(c.vertex, c.fragment));
        EXPECT_EQ(program.Id(), 0u);
        ASSERT_EQ(gLog.size(), 1u) << c.stage;
        // rfind with position 0 can only match at the very start, so this asks whether the line
        // begins with the text.
        EXPECT_EQ(gLog[0].rfind(c.stage, 0), 0u) << gLog[0];
        EXPECT_LE(gLog[0].size(), 900u);
    }
    // A failed build must not leave an entry behind in the cache.
    EXPECT_EQ(ProgramCacheSize(), 0);
}

TEST_F(ShaderProgramTest, LongInfoLogsAreCutAt900Characters) {
    std::string vertex = "#version 410 core\nvoid main() {\n";
    // Two hundred unknown names make the compiler's log far longer than the limit. The 900
    // characters below are those of the whole line, prefix included.
    for (int i = 0; i < 200; ++i) vertex += "  gl_Position = missing_" + std::to_string(i) + ";\n";
    vertex += "}\n";
    ShaderProgram program;
    EXPECT_FALSE(program.CreateFromText(vertex, kFragment));
    ASSERT_EQ(gLog.size(), 1u);
    EXPECT_EQ(gLog[0].size(), 900u);
}

// Counts how often a texture is really made, which tells a shared one from a second one that was
// made anew.
uint32_t gCreatorCalls = 0;
uint32_t MakeTexture(const void*) {
    gCreatorCalls += 1;
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}
// Stands for a creator that fails: 0 is not the name of any texture.
uint32_t FailTexture(const void*) { return 0; }

// Neither creator reads the data it is handed. ReleaseShared is given nothing but the address, so
// that is what finds the entry, and the numbers 7 and 9 play no part.
TEST_F(ShaderProgramTest, SharedTexturesAreCountedPerContextAndData) {
    static const int data = 7;
    gCreatorCalls = 0;
    const uint32_t first = AcquireShared(&data, MakeTexture, nullptr);
    const uint32_t second = AcquireShared(&data, MakeTexture, nullptr);
    EXPECT_NE(first, 0u);
    EXPECT_EQ(first, second);
    EXPECT_EQ(gCreatorCalls, 1u);
    // Two acquires need two releases: the texture survives the first and is deleted by the second.
    ReleaseShared(&data);
    EXPECT_TRUE(glIsTexture(first));
    ReleaseShared(&data);
    EXPECT_FALSE(glIsTexture(first));
    ReleaseShared(&data);  // no entry: nothing happens
    EXPECT_EQ(SharedTextureCacheSize(), 0);

    static const int missing = 9;
    // A failure is not remembered. An entry holding 0 would keep the next acquire from calling its
    // creator.
    EXPECT_EQ(AcquireShared(&missing, FailTexture, nullptr), 0u);
    EXPECT_EQ(SharedTextureCacheSize(), 0);
    EXPECT_NE(AcquireShared(&missing, MakeTexture, nullptr), 0u);  // a later acquire tries anew
    ReleaseShared(&missing);
}

}  // namespace
