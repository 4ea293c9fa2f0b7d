#include "tests/support/plugin_test.h"

#include <algorithm>
#include <ostream>

#include "gpu/gl.h"
#include "host/frame_io.h"

void PluginTest::SetUp() {
    GlTest::SetUp();
    ASSERT_TRUE(plugin_.Load(VELVORA_PLUGIN_PATH)) << plugin_.Error();
}

void PluginTest::TearDown() {
    for (FFInstanceID instance : instances_) plugin_.Deinstantiate(instance);
    instances_.clear();
    plugin_.Unload();
    GlTest::TearDown();
}

FFInstanceID PluginTest::Instantiate(int width, int height) {
    FFGLViewportStruct viewport{0, 0, static_cast<FFUInt32>(width), static_cast<FFUInt32>(height)};
    FFInstanceID instance = plugin_.Instantiate(viewport);
    EXPECT_NE(instance, nullptr) << "the plugin refused to instantiate";
    if (instance != nullptr) instances_.push_back(instance);
    return instance;
}

void PluginTest::Deinstantiate(FFInstanceID instance) {
    auto found = std::find(instances_.begin(), instances_.end(), instance);
    ASSERT_NE(found, instances_.end());
    instances_.erase(found);
    EXPECT_EQ(plugin_.Deinstantiate(instance), FF_SUCCESS);
}

void PluginTest::InstanceCycle(HostFrame& frame, int index) {
    FFInstanceID instance = Instantiate(64, 48);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(plugin_.SetParam(instance, plugin_.FindParam("Max Face Number"), float(index % 8)), FF_SUCCESS);
    FFGLTextureStruct input = frame.Input();
    for (int i = 0; i < 2; ++i) {
        frame.BindOutput();
        plugin_.SetTime(instance, i / 30.0);
        EXPECT_EQ(plugin_.Process(instance, &input, frame.Framebuffer()), FF_SUCCESS);
    }
    Deinstantiate(instance);
}

HostGLState HostGLState::Read() {
    HostGLState state;
    glGetIntegerv(GL_CURRENT_PROGRAM, &state.program);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &state.activeTexture);
    state.activeTexture -= GL_TEXTURE0;
    state.boundTextures = 0;
    for (int unit = 0; unit < 8; ++unit) {
        glActiveTexture(GL_TEXTURE0 + unit);
        GLint texture2d = 0, textureArray = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture2d);
        glGetIntegerv(GL_TEXTURE_BINDING_2D_ARRAY, &textureArray);
        state.boundTextures += (texture2d != 0) + (textureArray != 0);
    }
    glActiveTexture(GL_TEXTURE0 + state.activeTexture);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &state.drawFramebuffer);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &state.readFramebuffer);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &state.vertexArray);
    glGetIntegerv(GL_VIEWPORT, state.viewport);
    state.error = glGetError();
    return state;
}

bool operator==(const HostGLState& a, const HostGLState& b) {
    return a.program == b.program && a.activeTexture == b.activeTexture && a.boundTextures == b.boundTextures &&
           a.drawFramebuffer == b.drawFramebuffer && a.readFramebuffer == b.readFramebuffer &&
           a.vertexArray == b.vertexArray && std::equal(a.viewport, a.viewport + 4, b.viewport) && a.error == b.error;
}

std::ostream& operator<<(std::ostream& out, const HostGLState& state) {
    return out << "{program " << state.program << ", active unit " << state.activeTexture << ", bound textures "
               << state.boundTextures << ", draw fb " << state.drawFramebuffer << ", read fb "
               << state.readFramebuffer << ", vertex array " << state.vertexArray << ", viewport "
               << state.viewport[0] << "," << state.viewport[1] << "," << state.viewport[2] << ","
               << state.viewport[3] << ", GL error 0x" << std::hex << state.error << std::dec << "}";
}
