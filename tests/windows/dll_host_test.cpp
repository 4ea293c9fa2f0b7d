// Velvora.dll as a Windows host sees it: loaded with LoadLibrary, driven only
// through plugMain on a WGL context. Identity and records across the 64-bit
// ABI, the GL setup status line, a picture without a face passed through, a
// face photo beautified with the figures of the Linux build, and instances
// that come and go without leaving GL objects behind.
#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "gpu/gl.h"
#include "host/frame_io.h"
#include "tests/support/gl_objects.h"
#include "tests/support/plugin_test.h"
#include "tests/windows/pam_picture.h"

namespace {

// Pictures the build decoded next to the runner (tests/windows/CMakeLists.txt).
Picture TestPicture(const std::string& name) {
    Picture picture;
    std::string error;
    EXPECT_TRUE(ReadPam("pictures/" + name + ".pam", &picture, &error)) << error;
    return picture;
}

// Mean absolute difference of the colour channels, in 8-bit steps.
double MeanDifference(const Picture& a, const Picture& b) {
    if (a.width != b.width || a.height != b.height) return 1e9;
    double sum = 0.0;
    for (size_t i = 0; i < a.rgba.size(); ++i)
        if (i % 4 != 3) sum += std::abs(int(a.rgba[i]) - int(b.rgba[i]));
    return sum / (a.rgba.size() / 4 * 3);
}

// Fine texture in the middle half of the picture (where the face is): mean
// absolute difference of each green value from the mean of its four
// neighbours. Skin smoothing lowers it.
double CentreRoughness(const Picture& p) {
    double sum = 0.0;
    int count = 0;
    for (int y = p.height / 4; y < 3 * p.height / 4; ++y) {
        for (int x = p.width / 4; x < 3 * p.width / 4; ++x) {
            auto g = [&](int px, int py) { return double(p.Row(py)[4 * px + 1]); };
            const double around = (g(x - 1, y) + g(x + 1, y) + g(x, y - 1) + g(x, y + 1)) / 4.0;
            sum += std::fabs(g(x, y) - around);
            ++count;
        }
    }
    return sum / count;
}

class DllHost : public PluginTest {
protected:
    // `frames` frames of a still picture at 30 frames per second, as
    // `velvora run` plays a picture; the last one read back.
    Picture RunStill(const Picture& input, int frames, bool allSkin = true) {
        Picture output;
        HostFrame frame;
        EXPECT_TRUE(frame.Create(input.width, input.height));
        EXPECT_TRUE(frame.Upload(input));
        FFInstanceID instance = Instantiate(input.width, input.height);
        if (instance == nullptr) return output;
        EXPECT_EQ(plugin_.SetParam(instance, plugin_.FindParam("All Skin"), allSkin ? 1.f : 0.f), FF_SUCCESS);
        FFGLTextureStruct texture = frame.Input();
        for (int i = 0; i < frames; ++i) {
            EXPECT_EQ(plugin_.SetTime(instance, i / 30.0), FF_SUCCESS);
            frame.BindOutput();
            EXPECT_EQ(plugin_.Process(instance, &texture, frame.Framebuffer()), FF_SUCCESS);
        }
        EXPECT_TRUE(frame.ReadOutput(&output));
        Deinstantiate(instance);
        return output;
    }
};

TEST_F(DllHost, IdentityCrossesThe64BitABI) {
    EXPECT_NE(GetModuleHandleA("Velvora.dll"), nullptr) << "the plugin is not the DLL beside the runner";
    EXPECT_EQ(plugin_.Name(), "Velvora");
    EXPECT_EQ(plugin_.UniqueId(), "VLVR");
    EXPECT_EQ(plugin_.Info().APIMajorVersion, 2u);
    EXPECT_EQ(plugin_.Info().APIMinorVersion, 1u);
    EXPECT_EQ(plugin_.Info().PluginType, FF_EFFECT);
    EXPECT_EQ(plugin_.ExtendedInfo().PluginMajorVersion, 2u);
    EXPECT_EQ(plugin_.ExtendedInfo().PluginMinorVersion, 0u);
    EXPECT_EQ(plugin_.Capability(FF_CAP_MINIMUM_INPUT_FRAMES), 1u);
    EXPECT_EQ(plugin_.Capability(FF_CAP_MAXIMUM_INPUT_FRAMES), 1u);
    EXPECT_EQ(plugin_.Params().size(), 40u);
}

TEST_F(DllHost, GLSetupLogsItsStatusLine) {
    PluginClient::ClearLog();
    ASSERT_NE(Instantiate(64, 48), nullptr);
    int status = 0;
    for (const std::string& line : PluginClient::LogLines()) {
        if (line.rfind("Velvora 2.0.4: ready on ", 0) != 0) continue;
        ++status;
        EXPECT_NE(line.find(" (OpenGL 4."), std::string::npos) << line;
    }
    EXPECT_EQ(status, 1) << "status lines after one GL setup";
}

TEST_F(DllHost, PictureWithoutFaceComesBackUnchanged) {
    const Picture input = TestPicture("coffee");
    ASSERT_FALSE(input.Empty());
    // Whole-body skin smoothing works without a face; it has its own tests.
    const Picture output = RunStill(input, 10, false);
    ASSERT_EQ(output.width, input.width);
    ASSERT_EQ(output.height, input.height);
    int changed = 0;
    for (size_t i = 0; i < input.rgba.size(); ++i) changed += input.rgba[i] != output.rgba[i] ? 1 : 0;
    EXPECT_EQ(changed, 0) << "bytes of the picture that changed";
}

// The Linux build's output for the same photo and frames, from
// `velvora run tests/data/astronaut_face_192.png OUT --frames 30`, decoded to
// PAM; scripts/test_windows.sh makes it and names it here.
TEST_F(DllHost, FacePhotoBeautifiedAsOnLinux) {
    const Picture input = TestPicture("astronaut_face_192");
    ASSERT_FALSE(input.Empty());
    const Picture output = RunStill(input, 30);
    ASSERT_FALSE(output.Empty());

    const double change = MeanDifference(input, output);
    const double roughnessBefore = CentreRoughness(input), roughness = CentreRoughness(output);
    std::printf("windows: change %.3f, centre roughness %.3f -> %.3f\n", change, roughnessBefore, roughness);
    // At the default settings the 192-pixel face changes gently: one or two
    // 8-bit steps on average, its fine texture down by a seventh to a quarter.
    EXPECT_GT(change, 0.2) << "the effect left the face photo as it was";
    EXPECT_LT(roughness, 0.95 * roughnessBefore) << "no skin smoothing on the face";

    const char* referencePath = std::getenv("VELVORA_LINUX_REFERENCE");
    if (referencePath == nullptr) GTEST_SKIP() << "VELVORA_LINUX_REFERENCE names no Linux output to compare with";
    Picture linuxOutput;
    std::string error;
    ASSERT_TRUE(ReadPam(referencePath, &linuxOutput, &error)) << error;
    const double linuxChange = MeanDifference(input, linuxOutput);
    const double linuxRoughness = CentreRoughness(linuxOutput);
    const double apart = MeanDifference(output, linuxOutput);
    std::printf("linux:   change %.3f, centre roughness %.3f; windows vs linux %.3f\n", linuxChange, linuxRoughness,
                apart);
    EXPECT_NEAR(change, linuxChange, 0.05 * linuxChange);
    EXPECT_NEAR(roughness, linuxRoughness, 0.05 * linuxRoughness);
    EXPECT_LT(apart, 0.1 * linuxChange) << "the two outputs differ by more than a tenth of the effect";
}

TEST_F(DllHost, InstancesComeAndGoWithoutLeavingGLObjects) {
    HostFrame frame;
    ASSERT_TRUE(frame.Create(64, 48));
    Picture picture;
    picture.Resize(64, 48);
    for (size_t i = 0; i < picture.rgba.size(); ++i) picture.rgba[i] = static_cast<uint8_t>(i * 7);
    ASSERT_TRUE(frame.Upload(picture));
    const GLObjectCount empty = CountGLObjects();
    PluginClient::EchoLog(false);  // one status line per instance

    // A long-lived instance keeps the shared programs and textures, so the
    // cycles show what each instance leaves behind.
    FFInstanceID anchor = Instantiate(64, 48);
    ASSERT_NE(anchor, nullptr);
    for (int i = 0; i < 3; ++i) InstanceCycle(frame, i);
    const GLObjectCount withAnchor = CountGLObjects();
    for (int i = 0; i < 20 && !HasFailure(); ++i) InstanceCycle(frame, i);
    EXPECT_EQ(CountGLObjects(), withAnchor) << "after 20 cycles next to a long-lived instance";
    Deinstantiate(anchor);
    EXPECT_EQ(CountGLObjects(), empty) << "after the last instance";
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    PluginClient::EchoLog(true);
}

}  // namespace
