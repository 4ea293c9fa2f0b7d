// The beauty rendering inside the plugin as a host loads it: GL setup builds
// every beauty program and constant texture, frames run with the face-slot
// targets made and remade, and without a tracked face the picture passes
// through bit for bit.
#include "gpu/gl.h"
#include "gpu/render_target.h"
#include "plugin/param_table.h"
#include "tests/support/gl_objects.h"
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
    host.Release();
    glDeleteTextures(1, &input);
}

// The face-slot targets (about 15 MB of textures a slot) are made by the first
// frame that may show a face, go again once the search has settled on a
// picture without faces, come back for a face (the bands of its slot and a
// spare one), and stay with its history when it leaves.
TEST_F(PluginBeauty, FaceSlotTargetsFollowTheFirstFace) {
    FloatImage empty, face;
    ASSERT_TRUE(LoadImage(TestDataPath("coffee.png"), empty));
    ASSERT_TRUE(LoadImage(TestDataPath("astronaut_wide_256x144.png"), face));
    const GLuint emptyTexture = UploadImage(empty), faceTexture = UploadImage(face);
    RenderTarget host;
    ASSERT_TRUE(host.Create(empty.width, empty.height, GL_RGBA8, false, 1));
    glBindFramebuffer(GL_FRAMEBUFFER, host.framebuffer);
    const FFGLTextureStruct emptyInput{FFUInt32(empty.width), FFUInt32(empty.height), FFUInt32(empty.width),
                                       FFUInt32(empty.height), emptyTexture};
    const FFGLTextureStruct faceInput{FFUInt32(face.width), FFUInt32(face.height), FFUInt32(face.width),
                                      FFUInt32(face.height), faceTexture};
    FFInstanceID id = Instantiate(empty.width, empty.height);
    ASSERT_NE(id, nullptr);
    plugin_.SetParam(id, kMaxFaceNumber, 3.f);  // four slots
    auto run = [&](const FFGLTextureStruct& input, int frames) {
        glViewport(0, 0, GLsizei(input.Width), GLsizei(input.Height));
        for (int i = 0; i < frames; ++i) ASSERT_EQ(plugin_.Process(id, &input, host.framebuffer), FF_SUCCESS);
    };
    // Lower bound of one slot's targets: the 512 x 512 tiles alone ("Ras0",
    // "Ras1", "WarpT", the two "DenT" and the "RawT" they share). Before any
    // face read-back the atlases hold every slot; then the face's slot and a
    // spare one, and once it has left only its own slot's history.
    constexpr int64_t kOneSlot = int64_t(512) * 512 * 8 * 6, kFourSlots = 4 * kOneSlot;

    const int64_t instantiated = GLTextureBytes();
    run(emptyInput, 1);
    const int64_t firstFrame = GLTextureBytes();
    EXPECT_GE(firstFrame - instantiated, kFourSlots) << "the first frame may find a face";
    run(emptyInput, 20);
    const int64_t noFace = GLTextureBytes();
    EXPECT_GE(firstFrame - noFace, kFourSlots) << "no face found, the targets go";

    run(faceInput, 10);
    EXPECT_GE(GLTextureBytes() - noFace, 2 * kOneSlot) << "a face brings them back";
    run(emptyInput, 20);
    EXPECT_GE(GLTextureBytes() - noFace, kOneSlot) << "the face's history stays after it leaves";
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    Deinstantiate(id);
    host.Release();
    glDeleteTextures(1, &emptyTexture);
    glDeleteTextures(1, &faceTexture);
}
