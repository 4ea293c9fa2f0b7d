// The host's GL state survives every plugin call: the program, texture units,
// active unit, framebuffer bindings and viewport the host had, no GL error.
#include "gpu/gl.h"
#include "host/frame_io.h"
#include "tests/support/plugin_test.h"

namespace {

class PluginGLState : public PluginTest {};

TEST_F(PluginGLState, HostStateComesBackAfterEveryCall) {
    // A padded input texture and an output framebuffer larger than the picture.
    HostFrame frame;
    ASSERT_TRUE(frame.Create(40, 30, 64, 32, 48, 40));
    Picture picture;
    picture.Resize(40, 30);
    std::fill(picture.rgba.begin(), picture.rgba.end(), 200);
    ASSERT_TRUE(frame.Upload(picture));

    // The host reads from another framebuffer than it draws to.
    GLuint readTexture = 0, readFramebuffer = 0;
    glGenTextures(1, &readTexture);
    glBindTexture(GL_TEXTURE_2D, readTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &readFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, readFramebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, readTexture, 0);

    auto hostBinds = [&](GLint x, GLint y, GLsizei width, GLsizei height) {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, frame.Framebuffer());
        glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer);
        glViewport(x, y, width, height);
        HostGLState state = HostGLState::Read();
        EXPECT_EQ(state.error, static_cast<unsigned>(GL_NO_ERROR));
        return state;
    };

    HostGLState host = hostBinds(3, 5, 40, 30);
    FFInstanceID instance = Instantiate(40, 30);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(HostGLState::Read(), host) << "after instantiate";

    FFGLTextureStruct input = frame.Input();
    struct Viewport {
        GLint x, y;
        GLsizei width, height;
    };
    // Exact size at an offset, then a larger viewport that resamples.
    const Viewport viewports[] = {{3, 5, 40, 30}, {3, 5, 40, 30}, {0, 0, 48, 40}, {1, 2, 20, 15}};
    int frameNumber = 0;
    for (const Viewport& viewport : viewports) {
        host = hostBinds(viewport.x, viewport.y, viewport.width, viewport.height);
        EXPECT_EQ(plugin_.SetTime(instance, frameNumber / 30.0), FF_SUCCESS);
        EXPECT_EQ(plugin_.Process(instance, &input, frame.Framebuffer()), FF_SUCCESS);
        EXPECT_EQ(HostGLState::Read(), host) << "after frame " << frameNumber;
        ++frameNumber;
    }
    // A refused frame changes nothing either.
    EXPECT_EQ(plugin_.Process(instance, nullptr, frame.Framebuffer()), FF_FAIL);
    EXPECT_EQ(HostGLState::Read(), host) << "after a refused frame";

    Deinstantiate(instance);
    EXPECT_EQ(HostGLState::Read(), host) << "after deinstantiate";

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &readFramebuffer);
    glDeleteTextures(1, &readTexture);
}

}  // namespace
