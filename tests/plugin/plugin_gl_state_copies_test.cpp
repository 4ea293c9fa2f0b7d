// The host's GL state around copies of the effect on one context that come
// to share their work (and so leave it again), with the busy host of
// plugin_gl_state_test.cpp. Reads the instances' sharing state in process,
// so it runs in the Linux test program only.
#include "gpu/gl.h"
#include "host/frame_io.h"
#include "plugin/param_table.h"
#include "plugin/sharing_state.h"
#include "tests/face/face_fixture.h"
#include "tests/support/effect_instance.h"
#include "tests/support/plugin_test.h"

namespace {

class PluginGLStateCopies : public BusyHostTest {
protected:
    // Copies of the effect, each drawing into its own frame, as a host with
    // one camera on several layers has them; the state comes back after each.
    void StartCopies(const Picture& face, HostFrame* frames, int count, float alpha) {
        for (int k = 0; k < count; ++k) {
            host_.Unbind();
            ASSERT_TRUE(frames[k].Create(face.width, face.height));
            const HostGLState state = host_.Bind(frames[k].Framebuffer(), 0, 0, face.width, face.height);
            copies_.push_back(Instantiate(face.width, face.height));
            ASSERT_NE(copies_.back(), nullptr);
            ASSERT_EQ(plugin_.SetParam(copies_.back(), kAlpha, alpha), FF_SUCCESS);
            EXPECT_EQ(HostGLState::Read(), state) << "after instantiating copy " << copies_.size();
        }
    }
    // Frame `index` of every copy still there.
    void RunFrame(const Picture& face, HostFrame* frames, int index) {
        Picture picture = face;
        // Sensor noise in a texel the picture comparison samples: every picture is new.
        uint8_t* texel = picture.Row(face.height / 72) + 4 * (face.width / 128);
        texel[0] = static_cast<uint8_t>((texel[0] + 3 * index) % 256);
        for (size_t k = 0; k < copies_.size(); ++k) {
            if (copies_[k] == nullptr) continue;
            host_.Unbind();  // the host's own upload, with its pixel buffers out of the way
            ASSERT_TRUE(frames[k].Upload(picture));
            const FFGLTextureStruct input = frames[k].Input();
            const HostGLState state = host_.Bind(frames[k].Framebuffer(), 0, 0, face.width, face.height);
            ASSERT_EQ(plugin_.SetTime(copies_[k], index / 30.0), FF_SUCCESS);
            ASSERT_EQ(plugin_.Process(copies_[k], &input, frames[k].Framebuffer()), FF_SUCCESS);
            ASSERT_EQ(HostGLState::Read(), state) << "after frame " << index << " of copy " << k;
        }
    }

    std::vector<FFInstanceID> copies_;
};

// Four copies on one camera picture: once they share, a follower and then the
// lead leave, and every call around them gives the host's state back.
TEST_F(PluginGLStateCopies, HostStateComesBackAroundCopiesThatShare) {
    const Picture face = LoadTestPicture("astronaut_face_192.png");
    ASSERT_GT(face.width, 0);
    constexpr int kCopies = 4;
    HostFrame frames[kCopies];
    ASSERT_NO_FATAL_FAILURE(StartCopies(face, frames, kCopies, 0.f));
    std::vector<FFInstanceID>& copies = copies_;
    HostGLState state;
    int index = 0;
    for (; index < 100; ++index) ASSERT_NO_FATAL_FAILURE(RunFrame(face, frames, index));
    ASSERT_NE(EffectSharing(copies[2]).leadId, 0u) << "the copies never started to share";

    // A follower leaves, then the lead, whose followers take its work over.
    for (int leaving : {2, 0}) {
        state = host_.Bind(frames[1].Framebuffer(), 0, 0, face.width, face.height);
        Deinstantiate(copies[leaving]);
        copies[leaving] = nullptr;
        EXPECT_EQ(HostGLState::Read(), state) << "after copy " << leaving << " left";
        for (int more = 0; more < 3; ++more, ++index) ASSERT_NO_FATAL_FAILURE(RunFrame(face, frames, index));
    }
    state = host_.Bind(frames[3].Framebuffer(), 0, 0, face.width, face.height);
    for (FFInstanceID& copy : copies) {
        if (copy == nullptr) continue;
        Deinstantiate(copy);
        copy = nullptr;
        EXPECT_EQ(HostGLState::Read(), state) << "after the last copies left";
    }
}

// "Alpha" "Person": the matte's passes, on two copies that come to share it,
// give the host's state back too, and the follower shows the lead's matte.
TEST_F(PluginGLStateCopies, HostStateComesBackWithThePersonMatte) {
    const Picture face = LoadTestPicture("astronaut_face_192.png");
    ASSERT_GT(face.width, 0);
    HostFrame frames[2];
    ASSERT_NO_FATAL_FAILURE(StartCopies(face, frames, 2, 1.f));
    for (int index = 0; index < 100; ++index) ASSERT_NO_FATAL_FAILURE(RunFrame(face, frames, index));
    ASSERT_NE(EffectSharing(copies_[1]).leadId, 0u) << "the copies never started to share";
    host_.Unbind();
    Picture lead, follower;
    ASSERT_TRUE(frames[0].ReadOutput(&lead, true));
    ASSERT_TRUE(frames[1].ReadOutput(&follower, true));
    EXPECT_EQ(follower.rgba, lead.rgba);
    size_t cut = 0, kept = 0;
    for (size_t i = 3; i < lead.rgba.size(); i += 4) {
        cut += lead.rgba[i] == 0;
        kept += lead.rgba[i] == 255;
    }
    EXPECT_GT(cut, 0u) << "no background in the matte";
    EXPECT_GT(kept, lead.rgba.size() / 8) << "the face is not in the matte";
}

}  // namespace
