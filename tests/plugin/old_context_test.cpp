// A host whose context is older than OpenGL 4.1: the plugin refuses to start,
// says so in the log, and nothing crashes. Runs in its own process with
// MESA_GL_VERSION_OVERRIDE=3.3, so Mesa makes a real 3.3 context.
#include <gtest/gtest.h>

#include <string>

#include "gpu/gl.h"
#include "host/frame_io.h"
#include "host/headless_context.h"
#include "host/plugin_client.h"
#include "platform/gl_loader.h"

namespace {

TEST(OldContext, InstantiateFailsAndSaysSo) {
    HeadlessContext context;
    ASSERT_TRUE(context.Create(3, 3)) << context.Error();
    ASSERT_TRUE(LoadGLOnce());
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    if (major * 10 + minor >= 41) GTEST_SKIP() << "the driver gave OpenGL " << major << "." << minor
                                                << "; run with MESA_GL_VERSION_OVERRIDE=3.3";

    PluginClient plugin;
    ASSERT_TRUE(plugin.Load(VELVORA_PLUGIN_PATH)) << plugin.Error();
    HostFrame frame;
    ASSERT_TRUE(frame.Create(32, 32));
    frame.BindOutput();
    PluginClient::ClearLog();

    FFGLViewportStruct viewport{0, 0, 32, 32};
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(plugin.Instantiate(viewport), nullptr) << "attempt " << attempt;
    }
    int failures = 0;
    for (const std::string& line : PluginClient::LogLines()) failures += line.find("FAILED to start") != std::string::npos;
    EXPECT_EQ(failures, 2) << "one \"FAILED to start\" line per refused instantiation";

    // The host carries on: parameter queries still answer, frames without an
    // instance are refused, and the host's state is intact.
    EXPECT_EQ(plugin.Params().size(), 40u);
    FFGLTextureStruct input = frame.Input();
    EXPECT_EQ(plugin.Process(nullptr, &input, frame.Framebuffer()), FF_FAIL);
    GLint program = -1, drawFramebuffer = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer);
    EXPECT_EQ(program, 0);
    EXPECT_EQ(drawFramebuffer, static_cast<GLint>(frame.Framebuffer()));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    frame.Release();
    plugin.Unload();
}

}  // namespace
