// The host's GL state survives every plugin call: whatever a busy host has
// bound (program, vertex array, buffers, textures on many units, separate read
// and draw framebuffers, scissor, blending, sRGB writes, masks) comes back,
// with no GL error, for one copy and for copies that share their work.
#include "gpu/gl.h"
#include "host/frame_io.h"
#include "tests/support/effect_instance.h"
#include "plugin/sharing_state.h"
#include "tests/face/face_fixture.h"
#include "tests/support/plugin_test.h"

namespace {

class PluginGLState : public PluginTest {
protected:
    void SetUp() override {
        PluginTest::SetUp();
        ASSERT_TRUE(host_.Create());
    }
    void TearDown() override {
        host_.Unbind();
        host_.Release();
        PluginTest::TearDown();
    }

    BusyHost host_;
};

TEST_F(PluginGLState, HostStateComesBackAfterEveryCall) {
    // A padded input texture and an output framebuffer larger than the picture.
    HostFrame frame;
    ASSERT_TRUE(frame.Create(40, 30, 64, 32, 48, 40));
    Picture picture;
    picture.Resize(40, 30);
    std::fill(picture.rgba.begin(), picture.rgba.end(), 200);
    ASSERT_TRUE(frame.Upload(picture));

    HostGLState state = host_.Bind(frame.Framebuffer(), 3, 5, 40, 30);
    ASSERT_EQ(state.error, static_cast<unsigned>(GL_NO_ERROR));
    FFInstanceID instance = Instantiate(40, 30);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(HostGLState::Read(), state) << "after instantiate";

    FFGLTextureStruct input = frame.Input();
    struct Viewport {
        GLint x, y;
        GLsizei width, height;
    };
    // Exact size at an offset, then a larger viewport that resamples.
    const Viewport viewports[] = {{3, 5, 40, 30}, {3, 5, 40, 30}, {0, 0, 48, 40}, {1, 2, 20, 15}};
    int frameNumber = 0;
    for (const Viewport& viewport : viewports) {
        state = host_.Bind(frame.Framebuffer(), viewport.x, viewport.y, viewport.width, viewport.height);
        EXPECT_EQ(plugin_.SetTime(instance, frameNumber / 30.0), FF_SUCCESS);
        EXPECT_EQ(plugin_.Process(instance, &input, frame.Framebuffer()), FF_SUCCESS);
        EXPECT_EQ(HostGLState::Read(), state) << "after frame " << frameNumber;
        ++frameNumber;
    }
    // A refused frame changes nothing either.
    EXPECT_EQ(plugin_.Process(instance, nullptr, frame.Framebuffer()), FF_FAIL);
    EXPECT_EQ(HostGLState::Read(), state) << "after a refused frame";

    Deinstantiate(instance);
    EXPECT_EQ(HostGLState::Read(), state) << "after deinstantiate";
}

// Four copies on one camera picture: once they share, a follower and then the
// lead leave, and every call around them gives the host's state back.
TEST_F(PluginGLState, HostStateComesBackAroundCopiesThatShare) {
    const Picture face = LoadTestPicture("astronaut_face_192.png");
    ASSERT_GT(face.width, 0);
    constexpr int kCopies = 4;
    HostFrame frames[kCopies];
    std::vector<FFInstanceID> copies;
    HostGLState state;
    for (HostFrame& frame : frames) {
        host_.Unbind();
        ASSERT_TRUE(frame.Create(face.width, face.height));
        state = host_.Bind(frame.Framebuffer(), 0, 0, face.width, face.height);
        copies.push_back(Instantiate(face.width, face.height));
        ASSERT_NE(copies.back(), nullptr);
        EXPECT_EQ(HostGLState::Read(), state) << "after instantiating copy " << copies.size();
    }
    auto runFrame = [&](int index) {
        Picture picture = face;
        // Sensor noise in a texel the picture comparison samples: every picture is new.
        uint8_t* texel = picture.Row(face.height / 72) + 4 * (face.width / 128);
        texel[0] = static_cast<uint8_t>((texel[0] + 3 * index) % 256);
        for (int k = 0; k < kCopies; ++k) {
            if (copies[k] == nullptr) continue;
            host_.Unbind();  // the host's own upload, with its pixel buffers out of the way
            ASSERT_TRUE(frames[k].Upload(picture));
            const FFGLTextureStruct input = frames[k].Input();
            state = host_.Bind(frames[k].Framebuffer(), 0, 0, face.width, face.height);
            ASSERT_EQ(plugin_.SetTime(copies[k], index / 30.0), FF_SUCCESS);
            ASSERT_EQ(plugin_.Process(copies[k], &input, frames[k].Framebuffer()), FF_SUCCESS);
            ASSERT_EQ(HostGLState::Read(), state) << "after frame " << index << " of copy " << k;
        }
    };
    int index = 0;
    for (; index < 100; ++index) runFrame(index);
    ASSERT_NE(EffectSharing(copies[2]).leadId, 0u) << "the copies never started to share";

    // A follower leaves, then the lead, whose followers take its work over.
    for (int leaving : {2, 0}) {
        state = host_.Bind(frames[1].Framebuffer(), 0, 0, face.width, face.height);
        Deinstantiate(copies[leaving]);
        copies[leaving] = nullptr;
        EXPECT_EQ(HostGLState::Read(), state) << "after copy " << leaving << " left";
        for (int more = 0; more < 3; ++more, ++index) runFrame(index);
    }
    for (FFInstanceID& copy : copies) {
        if (copy == nullptr) continue;
        Deinstantiate(copy);
        copy = nullptr;
        EXPECT_EQ(HostGLState::Read(), state) << "after the last copies left";
    }
}

}  // namespace
