// Everything a host can pass wrongly through plugMain answers FF_FAIL (or the
// neutral value) and crashes nothing.
#include "gpu/gl.h"
#include "host/frame_io.h"
#include "tests/support/plugin_test.h"

namespace {

// Adds nothing to PluginTest; it only gives these tests their own suite name. The loaded plugin
// (plugin_), the GL context (context_) and the Instantiate and Deinstantiate helpers are
// inherited.
class PluginCalls : public PluginTest {};

// Codes that every call with a valid instance must accept or refuse, per instance.
const FFUInt32 kInstanceCodes[] = {FF_DEINSTANTIATE_GL, FF_PROCESS_OPENGL,  FF_SET_TIME,      FF_SET_PARAMETER,
                                   FF_GET_PARAMETER,    FF_GET_PARAMETER_DISPLAY, FF_GET_INPUT_STATUS, FF_CONNECT,
                                   FF_DISCONNECT,       FF_RESIZE,          FF_SET_BEATINFO,  FF_SET_HOSTINFO,
                                   FF_SET_SAMPLERATE};

TEST_F(PluginCalls, UnknownFunctionCodesFail) {
    FFInstanceID instance = Instantiate(32, 32);
    ASSERT_NE(instance, nullptr);
    for (FFUInt32 code : {1u, 3u, 11u, 12u, 14u, 24u, 30u, 37u, 42u, 49u, 52u, 100u, 0xFFFFu, 0xFFFFFFFFu}) {
        // The zero is typed because a bare 0 is also a null pointer constant, and these calls are
        // meant to pass an integer argument.
        EXPECT_EQ(plugin_.Call(code, FFUInt32{0}).UIntValue, FF_FAIL) << "code " << code;
        // The same code goes in again with a live instance, so a refusal cannot come merely from
        // the instance being absent.
        EXPECT_EQ(plugin_.Call(code, FFUInt32{0}, instance).UIntValue, FF_FAIL) << "code " << code << " on an instance";
    }
}

TEST_F(PluginCalls, NullPointersFail) {
    FFInstanceID instance = Instantiate(32, 32);
    ASSERT_NE(instance, nullptr);
    // These codes are called without an instance, so the null argument is all they get to judge.
    for (FFUInt32 code : {FF_GET_RANGE, FF_GET_PARAM_GROUP, FF_GET_PARAM_DISPLAY_NAME, FF_GET_PARAMETER_ELEMENT_NAME,
                          FF_GET_PARAMETER_ELEMENT_VALUE, FF_INSTANTIATE_GL})
        EXPECT_EQ(plugin_.Call(code, nullptr).UIntValue, FF_FAIL) << "code " << code;
    // These go to a live instance, which leaves the null argument as the reason to refuse.
    for (FFUInt32 code : {FF_SET_PARAMETER, FF_SET_TIME, FF_PROCESS_OPENGL, FF_RESIZE, FF_SET_BEATINFO, FF_SET_HOSTINFO})
        EXPECT_EQ(plugin_.Call(code, nullptr, instance).UIntValue, FF_FAIL) << "code " << code;
    // A string request whose buffer is missing.
    GetStringStruct noBuffer{1, {nullptr, 16}};
    // The request itself is not null here, only the buffer pointer inside it, so a check of the
    // outer argument alone would let it through and the plugin would write to address zero.
    EXPECT_EQ(plugin_.Call(FF_GET_PARAM_GROUP, &noBuffer).UIntValue, FF_FAIL);
    EXPECT_EQ(plugin_.Call(FF_GET_PARAM_DISPLAY_NAME, &noBuffer).UIntValue, FF_FAIL);
    // The instance still works afterwards.
    EXPECT_EQ(plugin_.SetParam(instance, 1, 70.f), FF_SUCCESS);
    // 70 is exactly representable as a float, so the read-back can be compared for equality.
    EXPECT_EQ(plugin_.GetParam(instance, 1), 70.f);
}

TEST_F(PluginCalls, UnknownOrDeadInstanceFails) {
    FFInstanceID gone = Instantiate(32, 32);
    ASSERT_NE(gone, nullptr);
    // Only the pointer value of gone is used from here on. FF_DEINSTANTIATE_GL is among the codes
    // tried below, so a second deinstantiation of the same instance has to fail as well.
    Deinstantiate(gone);
    // Its address is non-null and readable but never came from Instantiate, so a plain null check
    // on the instance is not enough to refuse it.
    int stranger = 0;
    double time = 1.0;
    for (FFInstanceID instance : {gone, static_cast<FFInstanceID>(&stranger)}) {
        for (FFUInt32 code : kInstanceCodes) {
            // Arguments that would be valid for a live instance.
            FFMixed input;
            // A non-null pointer to real data keeps a null-argument check from producing the
            // FF_FAIL that the instance should cause.
            input.PointerValue = &time;
            EXPECT_EQ(plugin_.Call(code, input, instance).UIntValue, FF_FAIL) << "code " << code;
        }
    }
}

TEST_F(PluginCalls, ProcessBeforeInstantiateOrWithoutPictureFails) {
    HostFrame frame;
    ASSERT_TRUE(frame.Create(16, 16));
    frame.BindOutput();
    FFGLTextureStruct good = frame.Input();
    // Before any instance exists.
    EXPECT_EQ(plugin_.Process(nullptr, &good, frame.Framebuffer()), FF_FAIL);

    FFInstanceID instance = Instantiate(16, 16);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(plugin_.Process(instance, nullptr, frame.Framebuffer()), FF_FAIL);  // no input texture

    // Each copy has a single field zeroed, so every one of the three checks must work by itself; a
    // 16 by 16 picture with handle 0 must fail just as a real handle with width 0 does.
    FFGLTextureStruct noHandle = good, noWidth = good, noHeight = good;
    noHandle.Handle = 0;
    noWidth.Width = 0;
    noHeight.Height = 0;
    for (const FFGLTextureStruct& input : {noHandle, noWidth, noHeight})
        EXPECT_EQ(plugin_.Process(instance, &input, frame.Framebuffer()), FF_FAIL);

    // One input announced, but the array or its entry is missing.
    ProcessOpenGLStruct noArray{1, nullptr, frame.Framebuffer()};
    // The malformed struct is handed over through Call, because Process takes a single texture
    // pointer and offers no way to leave out the array.
    EXPECT_EQ(plugin_.Call(FF_PROCESS_OPENGL, &noArray, instance).UIntValue, FF_FAIL);
    FFGLTextureStruct* nullEntry[1] = {nullptr};
    ProcessOpenGLStruct noEntry{1, nullEntry, frame.Framebuffer()};
    EXPECT_EQ(plugin_.Call(FF_PROCESS_OPENGL, &noEntry, instance).UIntValue, FF_FAIL);
    // Read before the proper frame, so an error raised by one of the refused calls is not blamed
    // on that frame.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // And a proper frame still goes through.
    EXPECT_EQ(plugin_.Process(instance, &good, frame.Framebuffer()), FF_SUCCESS);
}

// A texture name that holds no picture of the announced size fails the frame:
// nothing is drawn into the host's framebuffer and no GL error is left behind.
TEST_F(PluginCalls, InputThatIsNoPictureFailsTheFrameCleanly) {
    HostFrame frame;
    ASSERT_TRUE(frame.Create(16, 16));
    FFInstanceID instance = Instantiate(16, 16);
    ASSERT_NE(instance, nullptr);

    GLuint deleted = 0, array = 0, empty = 0, rectangle = 0;
    glGenTextures(1, &deleted);
    glBindTexture(GL_TEXTURE_2D, deleted);
    glDeleteTextures(1, &deleted);
    glGenTextures(1, &array);
    glBindTexture(GL_TEXTURE_2D_ARRAY, array);
    // Both layers are 16 by 16, the size announced later, so only the kind of texture can make
    // this case fail. The rectangle texture below is sized the same way for the same reason.
    glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA8, 16, 16, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
    glGenTextures(1, &empty);
    glBindTexture(GL_TEXTURE_2D, empty);  // a 2D texture without storage
    glGenTextures(1, &rectangle);
    glBindTexture(GL_TEXTURE_RECTANGLE, rectangle);
    glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_RGBA8, 16, 16, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_RECTANGLE, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    // Proves that the odd textures were really made, and starts the cases with no error pending
    // from the setup.
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    struct Case {
        const char* what;
        GLuint handle;
        FFUInt32 width, height;
    };
    // The last case uses the frame's own good texture and is wrong by one texel only: 17 announced
    // against a width of 16.
    const Case cases[] = {
        {"a deleted texture", deleted, 16, 16},
        {"a name never made", 0x40000000u, 16, 16},
        {"a texture array", array, 16, 16},
        {"a rectangle texture", rectangle, 16, 16},
        {"a 2D texture without storage", empty, 16, 16},
        {"a picture larger than its texture", frame.Texture(), 17, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        frame.BindOutput();
        // A known colour in the output makes any drawing by a refused frame visible in the
        // read-back below.
        glClearColor(0.25f, 0.5f, 0.75f, 1.f);
        glClear(GL_COLOR_BUFFER_BIT);
        // Taken after the test's own binding and clear, so the comparison covers only what Process
        // changes.
        const HostGLState before = HostGLState::Read();
        FFGLTextureStruct input = frame.Input();
        input.Handle = c.handle;
        input.Width = c.width;
        input.Height = c.height;
        EXPECT_EQ(plugin_.Process(instance, &input, frame.Framebuffer()), FF_FAIL);
        EXPECT_EQ(HostGLState::Read(), before);
        Picture output;
        ASSERT_TRUE(frame.ReadOutput(&output));
        // Red 0.25 * 255 = 63.75 is stored as 64, and blue 0.75 * 255 = 191.25 as 191.
        EXPECT_EQ(output.rgba[0], 64);  // the host's own clear colour, untouched
        EXPECT_EQ(output.rgba[2], 191);
    }
    FFGLTextureStruct good = frame.Input();
    frame.BindOutput();
    // The instance that has just refused all the cases must still accept a good picture, so a
    // failed frame may not leave it unusable.
    EXPECT_EQ(plugin_.Process(instance, &good, frame.Framebuffer()), FF_SUCCESS);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    glDeleteTextures(1, &array);
    glDeleteTextures(1, &empty);
    glDeleteTextures(1, &rectangle);
}

TEST_F(PluginCalls, InstantiateWithoutCurrentContextFails) {
    // The context is only detached from this thread, not destroyed, which is why context_ can be
    // made current again below.
    HeadlessContext::ReleaseCurrent();
    FFGLViewportStruct viewport{0, 0, 32, 32};
    EXPECT_EQ(plugin_.Instantiate(viewport), nullptr);
    // Restored before the test ends, so that GL calls made during the fixture's cleanup have a
    // context to work on.
    ASSERT_TRUE(context_.MakeCurrent());
}

}  // namespace
