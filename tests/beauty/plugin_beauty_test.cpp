// The beauty rendering inside the plugin as a host loads it: GL setup builds
// every beauty program and constant texture, frames run with the face-slot
// targets made and remade, and without a tracked face the picture passes
// through bit for bit.
#include "gpu/gl.h"
#include "gpu/render_target.h"
#include "plugin/param_table.h"
#include "tests/support/plugin_test.h"
#include "tests/support/float_image.h"

class PluginBeauty : public PluginTest {};

TEST_F(PluginBeauty, WithoutFacesThePictureComesThroughUnchangedAsFaceSlotsChange) {
    FloatImage photo;
    // A picture without a face: nothing may change, whatever the controls say.
    ASSERT_TRUE(LoadImage(TestDataPath("coffee.png"), photo));
    const GLuint input = UploadImage(photo);
    RenderTarget host;
    ASSERT_TRUE(host.Create(photo.width, photo.height, GL_RGBA8, false, 1));
    glBindFramebuffer(GL_FRAMEBUFFER, host.framebuffer);
    glViewport(0, 0, photo.width, photo.height);

    FFInstanceID id = Instantiate(photo.width, photo.height);
    ASSERT_NE(id, nullptr);
    // All controls up: still nothing may change without a face.
    plugin_.SetParam(id, kBlurLevel, 100.f);
    plugin_.SetParam(id, kColorLevel, 100.f);
    plugin_.SetParam(id, kAllSkin, 0.f);
    const FFGLTextureStruct texture{FFUInt32(photo.width), FFUInt32(photo.height), FFUInt32(photo.width),
                                    FFUInt32(photo.height), input};
    const auto expected = ToBytes(photo);
    for (float faces : {3.f, 0.f, 7.f}) {
        plugin_.SetParam(id, kMaxFaceNumber, faces);
        for (int frame = 0; frame < 2; ++frame) {
            ASSERT_EQ(plugin_.Process(id, &texture, host.framebuffer), FF_SUCCESS);
            EXPECT_EQ(ToBytes(ReadImage(host.Texture(0), photo.width, photo.height)), expected);
        }
    }
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(GLuint(bound), host.framebuffer);
    Deinstantiate(id);
    host.Destroy();
    glDeleteTextures(1, &input);
}
