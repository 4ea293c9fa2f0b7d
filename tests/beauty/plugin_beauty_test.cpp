// The beauty rendering inside the plugin as a host loads it: GL setup builds
// every beauty program and constant texture, frames run with the face-slot
// targets made and remade, and without a tracked face the picture passes
// through bit for bit.
#include <dlfcn.h>

#include "ffgl/ffgl_abi.h"
#include "gpu/gl.h"
#include "gpu/render_target.h"
#include "plugin/param_table.h"
#include "tests/support/gl_test.h"
#include "tests/support/png_io.h"

namespace {

class LoadedPlugin {
public:
    LoadedPlugin() {
        library_ = dlopen(VELVORA_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
        if (library_ != nullptr) main_ = reinterpret_cast<FFMainFunction>(dlsym(library_, "plugMain"));
    }
    ~LoadedPlugin() {
        if (library_ != nullptr) dlclose(library_);
    }
    bool Ready() const { return main_ != nullptr; }
    FFInstanceID Instantiate(int width, int height) {
        FFGLViewportStruct viewport{0, 0, FFUInt32(width), FFUInt32(height)};
        FFMixed in;
        in.PointerValue = &viewport;
        FFMixed out = main_(FF_INSTANTIATE_GL, in, nullptr);
        return out.UIntValue == FF_FAIL ? nullptr : out.PointerValue;
    }
    void Deinstantiate(FFInstanceID id) {
        FFMixed in;
        in.UIntValue = 0;
        main_(FF_DEINSTANTIATE_GL, in, id);
    }
    void SetParam(FFInstanceID id, uint32_t index, float value) {
        SetParameterStruct set{index, {FloatToBits(value)}};
        FFMixed in;
        in.PointerValue = &set;
        main_(FF_SET_PARAMETER, in, id);
    }
    FFUInt32 Process(FFInstanceID id, GLuint texture, int width, int height) {
        FFGLTextureStruct input{FFUInt32(width), FFUInt32(height), FFUInt32(width), FFUInt32(height), texture};
        FFGLTextureStruct* inputs[1] = {&input};
        ProcessOpenGLStruct frame{1, inputs, 0};
        FFMixed in;
        in.PointerValue = &frame;
        return main_(FF_PROCESS_OPENGL, in, id).UIntValue;
    }

private:
    void* library_ = nullptr;
    FFMainFunction main_ = nullptr;
};

}  // namespace

class PluginBeauty : public GlTest {};

TEST_F(PluginBeauty, WithoutFacesThePictureComesThroughUnchangedAsFaceSlotsChange) {
    Picture photo;
    ASSERT_TRUE(LoadPng(TestDataPath("astronaut.png"), photo));
    LoadedPlugin plugin;
    ASSERT_TRUE(plugin.Ready());
    const GLuint input = UploadPicture(photo);
    RenderTarget host;
    ASSERT_TRUE(host.Create(photo.width, photo.height, GL_RGBA8, false, 1));
    glBindFramebuffer(GL_FRAMEBUFFER, host.framebuffer);
    glViewport(0, 0, photo.width, photo.height);

    FFInstanceID id = plugin.Instantiate(photo.width, photo.height);
    ASSERT_NE(id, nullptr);
    // All controls up: still nothing may change without a face.
    plugin.SetParam(id, kBlurLevel, 100.f);
    plugin.SetParam(id, kColorLevel, 100.f);
    plugin.SetParam(id, kAllSkin, 0.f);
    const auto expected = ToBytes(photo);
    for (float faces : {3.f, 0.f, 7.f}) {
        plugin.SetParam(id, kMaxFaceNumber, faces);
        for (int frame = 0; frame < 2; ++frame) {
            ASSERT_EQ(plugin.Process(id, input, photo.width, photo.height), FF_SUCCESS);
            EXPECT_EQ(ToBytes(ReadPicture(host.Texture(0), photo.width, photo.height)), expected);
        }
    }
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(GLuint(bound), host.framebuffer);

    plugin.Deinstantiate(id);
    host.Destroy();
    glDeleteTextures(1, &input);
}
