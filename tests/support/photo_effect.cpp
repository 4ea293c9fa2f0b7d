/*
 * Feeds one photo to a plugin instance as a run of video frames and returns the last output. Open
 * loads the photo and makes a framebuffer and an instance of its size; Frames may then run
 * repeatedly until Close.
 */
#include "tests/support/photo_effect.h"

#include "gpu/gl.h"

void PhotoEffect::Open(const char* photo) {
    ASSERT_TRUE(LoadImage(TestDataPath(photo), photo_));
    ASSERT_TRUE(host_.Create(photo_.width, photo_.height, GL_RGBA8, false, 1));
    effect_ = Instantiate(photo_.width, photo_.height);
    ASSERT_NE(effect_, nullptr);
}

void PhotoEffect::Close() {
    host_.Release();
    Deinstantiate(effect_);
    effect_ = nullptr;
    frames_ = 0;
}

void PhotoEffect::TearDown() {
    // The framebuffer goes first because the base class releases the context.
    host_.Release();
    PluginTest::TearDown();
}

FloatImage PhotoEffect::Frames(int count) {
    const GLuint input = UploadImage(photo_);
    const FFGLTextureStruct texture{FFUInt32(photo_.width), FFUInt32(photo_.height), FFUInt32(photo_.width),
                                    FFUInt32(photo_.height), input};
    for (int i = 0; i < count; ++i) {
        glBindFramebuffer(GL_FRAMEBUFFER, host_.framebuffer);
        glViewport(0, 0, photo_.width, photo_.height);
        // The frame count carries on between calls: after Frames(3), the next call starts at 3 /
        // 30 = 0.1 s.
        plugin_.SetTime(effect_, frames_++ / 30.0);
        EXPECT_EQ(plugin_.Process(effect_, &texture, host_.framebuffer), FF_SUCCESS);
    }
    glDeleteTextures(1, &input);
    return ReadImage(host_.Texture(0), photo_.width, photo_.height);
}
