// The GL entry points come from our loader: a platform that lacks one of them
// makes the plugin refuse instances cleanly, saying which one is missing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/headless_context.h"
#include "host/plugin_client.h"
#include "platform/gl_loader.h"

extern "C" FFMixed plugMain(FFUInt32 functionCode, FFMixed inputValue, FFInstanceID instanceID);
extern "C" void SetLogCallback(FFLogFunction callback);

namespace {

class GlLoader : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(context_.Create(4, 1)) << context_.Error(); }
    void TearDown() override {
        HideGLEntryPointForTest(nullptr);
        context_.Release();
    }
    HeadlessContext context_;
};

TEST_F(GlLoader, MissingEntryPointFailsTheInstantiationWithOneLogLine) {
    HideGLEntryPointForTest("glFenceSync");
    PluginClient::ClearLog();
    PluginClient plugin;
    ASSERT_TRUE(plugin.LoadLinked(&plugMain, &SetLogCallback)) << plugin.Error();
    const FFGLViewportStruct viewport{0, 0, 64, 64};
    EXPECT_EQ(plugin.Instantiate(viewport), nullptr);
    const std::vector<std::string> lines = PluginClient::LogLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "Velvora: missing OpenGL entry point glFenceSync");

    // It stays refused, and the plugin still answers the host's other calls.
    EXPECT_EQ(plugin.Instantiate(viewport), nullptr);
    EXPECT_EQ(plugin.Params().size(), 40u);
    EXPECT_EQ(plugin.Call(FF_GET_NUM_PARAMETERS, FFUInt32{0}).UIntValue, 40u);

    // With every entry point there, instances start again.
    HideGLEntryPointForTest(nullptr);
    PluginClient::ClearLog();
    FFInstanceID instance = plugin.Instantiate(viewport);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(plugin.Deinstantiate(instance), FF_SUCCESS);
    plugin.Unload();
}

}  // namespace
