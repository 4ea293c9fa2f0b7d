// The scope that keeps bindings: every binding it is asked to keep comes back
// on exit, whatever the scope bound in between, and a binding it was not asked
// to keep stays as the scope left it.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "gpu/gl.h"
#include "gpu/render_target.h"
#include "gpu/scoped_keep.h"
#include "tests/support/gl_test.h"

namespace {

// Holds two objects for each kind of binding: the first is bound before a scope opens, the second
// inside it. What is bound after the scope then tells whether the binding was given back. a_ and
// b_ are there for their framebuffers.
class ScopedKeepTest : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        for (RenderTarget* target : {&a_, &b_}) ASSERT_TRUE(target->Create(4, 4, GL_RGBA8, false, 1));
        glGenBuffers(2, buffers_);
        glGenTextures(2, textures_);
        glGenTextures(2, arrays_);
        glGenRenderbuffers(2, renderbuffers_);
        glGenVertexArrays(2, vertexArrays_);
        // Generating only reserves names. The first bind makes the object, and for a texture it
        // also fixes the target, so these two are array textures from here on.
        glBindTexture(GL_TEXTURE_2D_ARRAY, arrays_[0]);
        glBindTexture(GL_TEXTURE_2D_ARRAY, arrays_[1]);
        glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers_[0]);
        glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers_[1]);
    }
    // The cases that are not kept leave their second state behind on purpose, so bindings,
    // switches, depth function and unpack alignment are put back to GL's defaults here. This has
    // to come before the base class has its turn, while the context can still be used.
    void TearDown() override {
        glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
        glBindTexture(GL_TEXTURE_2D, 0);
        glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteBuffers(2, buffers_);
        glDeleteTextures(2, textures_);
        glDeleteTextures(2, arrays_);
        glDeleteRenderbuffers(2, renderbuffers_);
        glBindVertexArray(0);
        glDeleteVertexArrays(2, vertexArrays_);
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glDisable(GL_BLEND);
        glDisable(GL_FRAMEBUFFER_SRGB);
        glDepthFunc(GL_LESS);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glScissor(0, 0, 4, 4);
        a_.Release();
        b_.Release();
        GlTest::TearDown();
    }

    RenderTarget a_, b_;
    // The names start at 0 because TearDown also runs when an assertion ends SetUp early, and GL's
    // delete calls ignore the name 0.
    GLuint buffers_[2] = {0, 0};
    GLuint textures_[2] = {0, 0};
    GLuint arrays_[2] = {0, 0};
    GLuint renderbuffers_[2] = {0, 0};
    GLuint vertexArrays_[2] = {0, 0};
};

// For queries that yield one value. GL writes nothing when it rejects a query, so -1 comes back
// and fails the comparison.
GLint Get(GLenum query) {
    GLint value = -1;
    glGetIntegerv(query, &value);
    return value;
}

// The x of a box (viewport, scissor), read whole.
GLint BoxX(GLenum query) {
    // GL writes four integers for a box, so there must be room for all of them although only the
    // first is wanted. Get has room for one and must not be used for these queries.
    GLint box[4] = {-1, -1, -1, -1};
    glGetIntegerv(query, box);
    return box[0];
}

}  // namespace

TEST_F(ScopedKeepTest, GivesBackEveryBindingItKeepsAndOnlyThose) {
    const GLuint draw[2] = {a_.framebuffer, b_.framebuffer};
    // Used for the viewport and the scissor box alike. BoxX compares only x, so the two boxes must
    // differ there: 1 against 0.
    const GLint viewport[2][4] = {{1, 2, 3, 4}, {0, 0, 4, 4}};
    const GLenum depthFunc[2] = {GL_LESS, GL_GEQUAL};
    const GLint alignment[2] = {4, 1};
    // A texture bound on a unit other than the active one.
    auto onUnit5 = [](GLenum target, GLuint texture) {
        // Unit 0 is active again afterwards, so the change sits on a unit that a look at the
        // active one alone would miss.
        glActiveTexture(GL_TEXTURE5);
        glBindTexture(target, texture);
        glActiveTexture(GL_TEXTURE0);
    };
    // Reads the binding where onUnit5 made it and also ends on unit 0, so reading does not disturb
    // the cases that follow.
    auto getOnUnit5 = [](GLenum query) {
        glActiveTexture(GL_TEXTURE5);
        const GLint value = Get(query);
        glActiveTexture(GL_TEXTURE0);
        return value;
    };
    // One piece of state to be kept. set puts it into state 0 or 1, get reads it back, and values
    // holds what get should report for each. bit may join several flags, as for a texture on
    // another unit, which needs its own kind and all units.
    struct Case {
        const char* name;
        uint32_t bit;
        std::function<void(int)> set;  // state 0 or 1
        std::function<GLint()> get;
        GLint values[2];
    };
    // The lambdas refer to the local arrays and helpers above, so the cases must not outlive this
    // test. The sRGB switch goes from on to off and blending from off to on, so giving back is
    // tried in both directions. The active unit has no flag of its own and comes back with
    // kKeepAllUnits.
    const Case cases[] = {
        {"draw framebuffer", kKeepDrawFramebuffer, [&](int i) { glBindFramebuffer(GL_DRAW_FRAMEBUFFER, draw[i]); },
         [] { return Get(GL_DRAW_FRAMEBUFFER_BINDING); }, {GLint(draw[0]), GLint(draw[1])}},
        {"read framebuffer", kKeepReadFramebuffer, [&](int i) { glBindFramebuffer(GL_READ_FRAMEBUFFER, draw[i]); },
         [] { return Get(GL_READ_FRAMEBUFFER_BINDING); }, {GLint(draw[0]), GLint(draw[1])}},
        {"pixel-pack buffer", kKeepPackBuffer, [&](int i) { glBindBuffer(GL_PIXEL_PACK_BUFFER, buffers_[i]); },
         [] { return Get(GL_PIXEL_PACK_BUFFER_BINDING); }, {GLint(buffers_[0]), GLint(buffers_[1])}},
        {"pixel-unpack buffer", kKeepUnpackBuffer, [&](int i) { glBindBuffer(GL_PIXEL_UNPACK_BUFFER, buffers_[i]); },
         [] { return Get(GL_PIXEL_UNPACK_BUFFER_BINDING); }, {GLint(buffers_[0]), GLint(buffers_[1])}},
        {"array buffer", kKeepArrayBuffer, [&](int i) { glBindBuffer(GL_ARRAY_BUFFER, buffers_[i]); },
         [] { return Get(GL_ARRAY_BUFFER_BINDING); }, {GLint(buffers_[0]), GLint(buffers_[1])}},
        {"vertex array", kKeepVertexArray, [&](int i) { glBindVertexArray(vertexArrays_[i]); },
         [] { return Get(GL_VERTEX_ARRAY_BINDING); }, {GLint(vertexArrays_[0]), GLint(vertexArrays_[1])}},
        {"2D texture", kKeepTexture2D, [&](int i) { glBindTexture(GL_TEXTURE_2D, textures_[i]); },
         [] { return Get(GL_TEXTURE_BINDING_2D); }, {GLint(textures_[0]), GLint(textures_[1])}},
        {"2D array texture", kKeepTexture2DArray, [&](int i) { glBindTexture(GL_TEXTURE_2D_ARRAY, arrays_[i]); },
         [] { return Get(GL_TEXTURE_BINDING_2D_ARRAY); }, {GLint(arrays_[0]), GLint(arrays_[1])}},
        {"2D texture on another unit", kKeepTexture2D | kKeepAllUnits,
         [&](int i) { onUnit5(GL_TEXTURE_2D, textures_[i]); }, [&] { return getOnUnit5(GL_TEXTURE_BINDING_2D); },
         {GLint(textures_[0]), GLint(textures_[1])}},
        {"2D array texture on another unit", kKeepTexture2DArray | kKeepAllUnits,
         [&](int i) { onUnit5(GL_TEXTURE_2D_ARRAY, arrays_[i]); },
         [&] { return getOnUnit5(GL_TEXTURE_BINDING_2D_ARRAY); }, {GLint(arrays_[0]), GLint(arrays_[1])}},
        {"active unit", kKeepAllUnits, [](int i) { glActiveTexture(i == 0 ? GL_TEXTURE3 : GL_TEXTURE7); },
         [] { return Get(GL_ACTIVE_TEXTURE); }, {GL_TEXTURE3, GL_TEXTURE7}},
        {"renderbuffer", kKeepRenderbuffer, [&](int i) { glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers_[i]); },
         [] { return Get(GL_RENDERBUFFER_BINDING); }, {GLint(renderbuffers_[0]), GLint(renderbuffers_[1])}},
        {"viewport", kKeepViewport, [&](int i) { glViewport(viewport[i][0], viewport[i][1], viewport[i][2], viewport[i][3]); },
         [] { return BoxX(GL_VIEWPORT); }, {viewport[0][0], viewport[1][0]}},
        {"scissor box", kKeepScissorBox, [&](int i) { glScissor(viewport[i][0], viewport[i][1], viewport[i][2], viewport[i][3]); },
         [] { return BoxX(GL_SCISSOR_BOX); }, {viewport[0][0], viewport[1][0]}},
        {"blending switch", kKeepSwitches, [](int i) { i == 0 ? glDisable(GL_BLEND) : glEnable(GL_BLEND); },
         [] { return GLint(glIsEnabled(GL_BLEND)); }, {GL_FALSE, GL_TRUE}},
        {"sRGB switch", kKeepSwitches,
         [](int i) { i == 0 ? glEnable(GL_FRAMEBUFFER_SRGB) : glDisable(GL_FRAMEBUFFER_SRGB); },
         [] { return GLint(glIsEnabled(GL_FRAMEBUFFER_SRGB)); }, {GL_TRUE, GL_FALSE}},
        {"depth function", kKeepMasks, [&](int i) { glDepthFunc(depthFunc[i]); }, [] { return Get(GL_DEPTH_FUNC); },
         {GLint(depthFunc[0]), GLint(depthFunc[1])}},
        {"unpack alignment", kKeepPixelStore, [&](int i) { glPixelStorei(GL_UNPACK_ALIGNMENT, alignment[i]); },
         [] { return Get(GL_UNPACK_ALIGNMENT); }, {alignment[0], alignment[1]}},
    };
    for (const Case& c : cases) {
        // Both runs are needed: the first shows that the flag works, the second that the state is
        // left alone without it.
        for (bool kept : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (kept ? " kept" : " not kept"));
            // Set before the scope opens, since this is the state the scope must find and later
            // give back.
            c.set(0);
            {
                // Every other kind is kept: only this one's bits decide.
                const ScopedKeep keep(kept ? c.bit : ~c.bit);
                // The change the scope has to undo, or leave. With blending: off before, on in
                // here, then off again if kept and still on if not.
                c.set(1);
            }
            // Kept means state 0 is back, not kept means state 1 has stayed.
            EXPECT_EQ(c.get(), c.values[kept ? 0 : 1]);
            // Asked in every round, so an error is reported under the name of the case that raised
            // it.
            EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
            // The active unit case ends on unit 3 or 7. Texture bindings belong to a unit, so the
            // next case has to start from unit 0 again.
            glActiveTexture(GL_TEXTURE0);
        }
    }
    // The target bits are the framebuffers and the viewport together.
    glBindFramebuffer(GL_FRAMEBUFFER, a_.framebuffer);
    // The x of 1 differs from the 0 set inside the scope, so a viewport that was not given back is
    // noticed.
    glViewport(1, 2, 3, 4);
    {
        const ScopedKeep keep(kKeepTarget);
        // Binds for drawing and reading at once, so both have to be given back and both are
        // checked below.
        glBindFramebuffer(GL_FRAMEBUFFER, b_.framebuffer);
        glViewport(0, 0, 4, 4);
    }
    GLint box[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, box);
    EXPECT_EQ(static_cast<GLuint>(Get(GL_DRAW_FRAMEBUFFER_BINDING)), a_.framebuffer);
    EXPECT_EQ(static_cast<GLuint>(Get(GL_READ_FRAMEBUFFER_BINDING)), a_.framebuffer);
    EXPECT_EQ(box[0], 1);
    EXPECT_EQ(box[3], 4);
}
