// A host that scans its plugin folder loads and unloads every plugin, and may
// do so all evening: each load, instance and unload gives back all it took.
// The leak check itself is LeakSanitizer's (the sanitizer build); here the
// library must really leave the process, or nothing it leaked would show.
#include <dlfcn.h>

#include "gpu/gl.h"
#include "host/frame_io.h"
#include "host/plugin_client.h"
#include "tests/support/gl_test.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define VELVORA_LEAK_CHECK 1
#endif

namespace {

class PluginUnload : public GlTest {};

TEST_F(PluginUnload, LoadInstanceFramesUnloadLeavesNothing) {
    HostFrame frame;
    ASSERT_TRUE(frame.Create(32, 24));
    Picture picture;
    picture.Resize(32, 24);
    for (size_t i = 0; i < picture.rgba.size(); ++i) picture.rgba[i] = static_cast<uint8_t>(i * 13);
    ASSERT_TRUE(frame.Upload(picture));
    FFGLTextureStruct input = frame.Input();

    for (int cycle = 0; cycle < 3; ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        {
            PluginClient plugin;
            ASSERT_TRUE(plugin.Load(VELVORA_PLUGIN_PATH)) << plugin.Error();
            FFInstanceID instance = plugin.Instantiate({0, 0, 32, 24});
            ASSERT_NE(instance, nullptr);
            for (int i = 0; i < 2; ++i) {
                frame.BindOutput();
                plugin.SetTime(instance, i / 30.0);
                EXPECT_EQ(plugin.Process(instance, &input, frame.Framebuffer()), FF_SUCCESS);
            }
            EXPECT_EQ(plugin.Deinstantiate(instance), FF_SUCCESS);
        }  // unloads
        EXPECT_EQ(dlopen(VELVORA_PLUGIN_PATH, RTLD_NOW | RTLD_NOLOAD), nullptr)
            << "the library stayed in the process after its last dlclose";
    }
#ifdef VELVORA_LEAK_CHECK
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "LeakSanitizer found memory the plugin lost";
#endif
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
