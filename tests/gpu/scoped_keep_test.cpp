// The scope that keeps bindings: every binding it is asked to keep comes back
// on exit, whatever the scope bound in between, and a binding it was not asked
// to keep stays as the scope left it.
#include <gtest/gtest.h>

#include <string>

#include "gpu/gl.h"
#include "gpu/render_target.h"
#include "gpu/scoped_keep.h"
#include "tests/support/gl_test.h"

namespace {

class ScopedKeepTest : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        for (RenderTarget* target : {&a_, &b_}) ASSERT_TRUE(target->Create(4, 4, GL_RGBA8, false, 1));
        glGenBuffers(2, buffers_);
        glGenTextures(2, textures_);
        glGenTextures(2, arrays_);
        glGenRenderbuffers(2, renderbuffers_);
        glBindTexture(GL_TEXTURE_2D_ARRAY, arrays_[0]);
        glBindTexture(GL_TEXTURE_2D_ARRAY, arrays_[1]);
        glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers_[0]);
        glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers_[1]);
    }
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
        a_.Release();
        b_.Release();
        GlTest::TearDown();
    }

    RenderTarget a_, b_;
    GLuint buffers_[2] = {0, 0};
    GLuint textures_[2] = {0, 0};
    GLuint arrays_[2] = {0, 0};
    GLuint renderbuffers_[2] = {0, 0};
};

GLint Get(GLenum query) {
    GLint value = -1;
    glGetIntegerv(query, &value);
    return value;
}

}  // namespace

TEST_F(ScopedKeepTest, GivesBackEveryBindingItKeepsAndOnlyThose) {
    const GLuint draw[2] = {a_.framebuffer, b_.framebuffer};
    const GLuint pack[2] = {buffers_[0], buffers_[1]};
    const GLuint tex[2] = {textures_[0], textures_[1]};
    const GLuint arr[2] = {arrays_[0], arrays_[1]};
    const GLuint rb[2] = {renderbuffers_[0], renderbuffers_[1]};
    const GLint viewport[2][4] = {{1, 2, 3, 4}, {0, 0, 4, 4}};
    struct Case {
        const char* name;
        uint32_t bit;
        GLenum query;
        const GLuint* values;
        GLenum bindTarget;  // GL_VIEWPORT for the viewport
    };
    const Case cases[] = {
        {"draw framebuffer", kKeepDrawFramebuffer, GL_DRAW_FRAMEBUFFER_BINDING, draw, GL_DRAW_FRAMEBUFFER},
        {"read framebuffer", kKeepReadFramebuffer, GL_READ_FRAMEBUFFER_BINDING, draw, GL_READ_FRAMEBUFFER},
        {"pixel-pack buffer", kKeepPackBuffer, GL_PIXEL_PACK_BUFFER_BINDING, pack, GL_PIXEL_PACK_BUFFER},
        {"2D texture", kKeepTexture2D, GL_TEXTURE_BINDING_2D, tex, GL_TEXTURE_2D},
        {"2D array texture", kKeepTexture2DArray, GL_TEXTURE_BINDING_2D_ARRAY, arr, GL_TEXTURE_2D_ARRAY},
        {"renderbuffer", kKeepRenderbuffer, GL_RENDERBUFFER_BINDING, rb, GL_RENDERBUFFER},
        {"viewport", kKeepViewport, GL_VIEWPORT, nullptr, GL_VIEWPORT},
    };
    auto bind = [&](const Case& c, int i) {
        switch (c.bindTarget) {
            case GL_DRAW_FRAMEBUFFER:
            case GL_READ_FRAMEBUFFER: glBindFramebuffer(c.bindTarget, c.values[i]); break;
            case GL_PIXEL_PACK_BUFFER: glBindBuffer(c.bindTarget, c.values[i]); break;
            case GL_TEXTURE_2D:
            case GL_TEXTURE_2D_ARRAY: glBindTexture(c.bindTarget, c.values[i]); break;
            case GL_RENDERBUFFER: glBindRenderbuffer(c.bindTarget, c.values[i]); break;
            default: glViewport(viewport[i][0], viewport[i][1], viewport[i][2], viewport[i][3]);
        }
    };
    auto value = [&](const Case& c, int i) -> GLint {
        return c.values != nullptr ? static_cast<GLint>(c.values[i]) : viewport[i][0];
    };
    for (const Case& c : cases) {
        for (bool kept : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (kept ? " kept" : " not kept"));
            bind(c, 0);
            {
                // Every other binding is kept: only this one's bit decides.
                const ScopedKeep keep(kept ? c.bit : ~c.bit);
                bind(c, 1);
            }
            EXPECT_EQ(Get(c.query), value(c, kept ? 0 : 1));
            EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        }
    }
    // The target bits are the framebuffers and the viewport together.
    glBindFramebuffer(GL_FRAMEBUFFER, a_.framebuffer);
    glViewport(1, 2, 3, 4);
    {
        const ScopedKeep keep(kKeepTarget);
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
