#include "tests/support/gl_test.h"

#include "ffgl/gl_loader.h"
#include "gpu/gl.h"

void GlTest::SetUp() {
    ASSERT_TRUE(context_.Create(4, 1)) << context_.Error();
    ASSERT_TRUE(LoadGLOnce());
}

void GlTest::TearDown() { context_.Destroy(); }

std::vector<float> ReadTextureRGBA(unsigned texture, int width, int height) {
    std::vector<float> pixels(static_cast<size_t>(width) * height * 4, -1.f);
    GLint previousRead = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_FLOAT, pixels.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previousRead));
    glDeleteFramebuffers(1, &framebuffer);
    return pixels;
}

std::string TestDataPath(const std::string& name) { return std::string(VELVORA_SOURCE_DIR) + "/tests/data/" + name; }
