// What an instance holds on the GPU while it does not need it, through plugMain
// as a host drives it: a copy that follows another holds no face-AI networks
// and no body work of its own (and one that shows the lead's result no face
// targets either), and makes them again when its lead goes; the mesh network
// goes after a stretch without faces and comes back for the next face without
// changing a pixel against an instance that kept it, and so do the face-slot
// atlases; those hold the bands of the slots in use, growing for a further
// face and shrinking after it left without changing a pixel against an
// instance whose atlases hold every slot.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "beauty/beauty_renderer.h"
#include "body/body_skin.h"
#include "face/face_tracker.h"
#include "gpu/gl.h"
#include "host/frame_io.h"
#include "host/picture.h"
#include "plugin/param_table.h"
#include "plugin/sharing_state.h"
#include "tests/face/face_fixture.h"
#include "tests/support/effect_instance.h"
#include "tests/support/plugin_test.h"

namespace {

constexpr double kFps = 30.0;

Picture Camera(const Picture& face, int frame) { return NoisyCamera(face, frame); }

// The face picture's size with no face in it: a soft gradient.
Picture Empty(const Picture& like) {
    Picture out = like;
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            uint8_t* texel = out.Row(y) + 4 * x;
            texel[0] = static_cast<uint8_t>(60 + x * 120 / out.width);
            texel[1] = static_cast<uint8_t>(80 + y * 100 / out.height);
            texel[2] = 110;
            texel[3] = 255;
        }
    return out;
}

class HeldTargets : public PluginTest {
protected:
    void SetUp() override {
        PluginTest::SetUp();
        face_ = LoadTestPicture("astronaut_wide_256x144.png");
        ASSERT_GT(face_.width, 0);
    }

    FFInstanceID Add() { return Add(face_.width, face_.height); }
    FFInstanceID Add(int width, int height) {
        frames_.push_back(std::make_unique<HostFrame>());
        EXPECT_TRUE(frames_.back()->Create(width, height));
        FFInstanceID id = Instantiate(width, height);
        copies_.push_back(id);
        return id;
    }

    // One host frame: every live copy in order, each into its own framebuffer.
    void Frame(int index, const Picture& picture, std::vector<Picture>* outputs = nullptr) {
        for (size_t k = 0; k < copies_.size(); ++k) {
            if (copies_[k] == nullptr) continue;
            ASSERT_TRUE(frames_[k]->Upload(picture));
            ASSERT_EQ(plugin_.SetTime(copies_[k], index / kFps), FF_SUCCESS);
            frames_[k]->BindOutput();
            const FFGLTextureStruct input = frames_[k]->Input();
            ASSERT_EQ(plugin_.Process(copies_[k], &input, frames_[k]->Framebuffer()), FF_SUCCESS);
            if (outputs != nullptr) {
                outputs->emplace_back();
                ASSERT_TRUE(frames_[k]->ReadOutput(&outputs->back()));
            }
        }
    }

    void Remove(size_t k) {
        Deinstantiate(copies_[k]);
        copies_[k] = nullptr;
    }

    void RemoveAll() {
        for (size_t k = 0; k < copies_.size(); ++k)
            if (copies_[k] != nullptr) Remove(k);
        copies_.clear();
        frames_.clear();
    }

    void TearDown() override {
        RemoveAll();
        PluginTest::TearDown();
    }

    Picture face_;
    std::vector<std::unique_ptr<HostFrame>> frames_;
    std::vector<FFInstanceID> copies_;
};

}  // namespace

TEST_F(HeldTargets, AFollowerHoldsNoWorkTargetsAndMakesThemWhenItsLeadGoes) {
    const struct {
        const char* name;
        float colorLevel;  // the follower's; the lead keeps the default
        bool showsResult;
    } cases[] = {{"same settings: shows the lead's result", kParamTable[kColorLevel].defaultValue, true},
                 {"its own Color Level: uses the lead's face AI", 10.f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FFInstanceID lead = Add();
        FFInstanceID follower = Add();
        ASSERT_EQ(plugin_.SetParam(follower, kColorLevel, c.colorLevel), FF_SUCCESS);
        int frame = 0;
        for (; frame < 100; ++frame) Frame(frame, Camera(face_, frame));
        for (int tail = 0; tail < 5; ++tail, ++frame) {
            Frame(frame, Camera(face_, frame));
            const SharingState& sharing = EffectSharing(follower);
            ASSERT_TRUE(c.showsResult ? sharing.resultFollower : sharing.faceFollower);
            const FaceTracker& tracker = EffectTracker(follower);
            EXPECT_FALSE(tracker.MeshNet().Ready());
            EXPECT_FALSE(tracker.DetectorNet().Ready());
            if (c.showsResult || sharing.borrowedBody) {
                EXPECT_FALSE(EffectBody(follower).Net().Ready());
                EXPECT_EQ(EffectBody(follower).MaskTexture(), 0u);
            }
            EXPECT_EQ(EffectBeauty(follower).Targets().Exists(), !c.showsResult);
            EXPECT_TRUE(EffectTracker(lead).MeshNet().Ready());
        }
        // The lead goes: the follower takes its state over and works alone.
        Remove(0);
        for (int tail = 0; tail < 3; ++tail, ++frame) Frame(frame, Camera(face_, frame));
        EXPECT_FALSE(EffectSharing(follower).resultFollower || EffectSharing(follower).faceFollower);
        EXPECT_TRUE(EffectTracker(follower).MeshNet().Ready());
        EXPECT_TRUE(EffectBody(follower).Net().Ready());
        EXPECT_TRUE(EffectBeauty(follower).Targets().Exists());
        EXPECT_EQ(EffectTracker(follower).FaceCount(), 1);
        RemoveAll();
    }
}

// A face, a long stretch without one, the face again: the mesh network's
// layer targets go first, then the network; frame for frame the same
// pictures as an instance that never lets either go.
TEST_F(HeldTargets, TheMeshNetworkGoesWithoutFacesAndComesBackUnchanged) {
    const Picture empty = Empty(face_);
    auto pictureAt = [&](int frame) { return frame < 20 || frame >= 150 ? Camera(face_, frame) : Camera(empty, frame); };
    std::vector<Picture> runs[2];
    for (int keep = 0; keep < 2; ++keep) {
        FFInstanceID id = Add();
        if (keep == 1) KeepEffectMeshNetwork(id);
        bool dropped = false, targetsDropped = false;
        for (int frame = 0; frame < 175; ++frame) {
            Frame(frame, pictureAt(frame), &runs[keep]);
            const GpuNet& mesh = EffectTracker(id).MeshNet();
            dropped = dropped || !mesh.Ready();
            targetsDropped = targetsDropped || (mesh.Ready() && !mesh.HoldsTargets());
        }
        EXPECT_EQ(dropped, keep == 0) << (keep == 0 ? "the mesh network goes" : "the mesh network stays");
        EXPECT_EQ(targetsDropped, keep == 0) << "the layer targets go before the network";
        EXPECT_TRUE(EffectTracker(id).MeshNet().Ready());
        EXPECT_TRUE(EffectTracker(id).MeshNet().HoldsTargets());
        EXPECT_EQ(EffectTracker(id).FaceCount(), 1);
        RemoveAll();
    }
    ASSERT_EQ(runs[0].size(), runs[1].size());
    for (size_t i = 0; i < runs[0].size(); ++i) ASSERT_EQ(runs[0][i].rgba, runs[1][i].rgba) << "frame " << i;
}

// A face, a long stretch without one, the face again: the face-slot atlases
// go during the stretch (the skin model pair stays) and come back for the
// face, frame for frame the same pictures as an instance that kept them.
TEST_F(HeldTargets, TheFaceSlotAtlasesGoWithoutFacesAndComeBackUnchanged) {
    const Picture empty = Empty(face_);
    auto pictureAt = [&](int frame) { return frame < 20 || frame >= 150 ? Camera(face_, frame) : Camera(empty, frame); };
    std::vector<Picture> runs[2];
    for (int keep = 0; keep < 2; ++keep) {
        SCOPED_TRACE(keep == 1 ? "keeps the atlases" : "drops the atlases");
        FFInstanceID id = Add();
        if (keep == 1) KeepEffectFaceSlotAtlases(id);
        bool dropped = false;
        for (int frame = 0; frame < 175; ++frame) {
            Frame(frame, pictureAt(frame), &runs[keep]);
            const FaceSlotTargets& targets = EffectBeauty(id).Targets();
            if (frame == 19) {
                ASSERT_TRUE(targets.Exists()) << "the face's atlases";
            }
            dropped = dropped || !targets.Exists();
            if (frame >= 20) {
                EXPECT_TRUE(targets.skinModel[0].Exists()) << "frame " << frame;
            }
        }
        EXPECT_EQ(dropped, keep == 0);
        EXPECT_TRUE(EffectBeauty(id).Targets().Exists());
        EXPECT_EQ(EffectTracker(id).FaceCount(), 1);
        RemoveAll();
    }
    ASSERT_EQ(runs[0].size(), runs[1].size());
    for (size_t i = 0; i < runs[0].size(); ++i) ASSERT_EQ(runs[0][i].rgba, runs[1][i].rgba) << "frame " << i;
}

// A copy that shows another's result takes the lead's state over when the
// lead goes. After a long stretch without faces the lead's atlases have gone:
// the follower must still take its skin model and history, so that when the
// face returns it draws what it would had both kept their atlases.
TEST_F(HeldTargets, ATakeOverAfterTheAtlasesWentKeepsTheLeadsSkinModel) {
    const Picture empty = Empty(face_);
    auto pictureAt = [&](int frame) { return frame < 20 || frame >= 150 ? Camera(face_, frame) : Camera(empty, frame); };
    std::vector<Picture> runs[2];
    for (int keep = 0; keep < 2; ++keep) {
        SCOPED_TRACE(keep == 1 ? "keep their atlases" : "drop their atlases");
        FFInstanceID lead = Add();
        FFInstanceID follower = Add();
        if (keep == 1) {
            KeepEffectFaceSlotAtlases(lead);
            KeepEffectFaceSlotAtlases(follower);
        }
        for (int frame = 0; frame < 175; ++frame) {
            if (frame == 140) {
                ASSERT_TRUE(EffectSharing(follower).resultFollower);
                ASSERT_EQ(EffectBeauty(lead).Targets().Exists(), keep == 1);
                Remove(0);
            }
            Frame(frame, pictureAt(frame), frame >= 140 ? &runs[keep] : nullptr);
            if (frame == 140) {
                const FaceSlotTargets& taken = EffectBeauty(follower).Targets();
                EXPECT_TRUE(taken.skinModel[0].Exists()) << "the lead's skin model";
                EXPECT_TRUE(taken.modelExists) << "the lead's skin model history";
            }
        }
        EXPECT_EQ(EffectTracker(follower).FaceCount(), 1);
        RemoveAll();
    }
    ASSERT_EQ(runs[0].size(), runs[1].size());
    for (size_t i = 0; i < runs[0].size(); ++i) ASSERT_EQ(runs[0][i].rgba, runs[1][i].rgba) << "frame " << 140 + i;
}

// One face, a second beside it, then the first alone again, then the second
// once more. The atlases, made for every slot before the first face
// read-back, shrink at once to the face's slot and a spare one; the second
// face lands in the spare slot, is drawn at once, and the rows grow for a
// further one; once it has gone they shrink again, but only after
// kRowShrinkFrames; the second face's return finds its slot's band and skin
// model row afresh. Every frame equals that of an instance whose atlases
// hold every slot throughout.
TEST_F(HeldTargets, TheAtlasRowsFollowTheSlotsInUseWithoutChangingAPicture) {
    Picture mirrored = face_;
    for (int y = 0; y < face_.height; ++y)
        for (int x = 0; x < face_.width; ++x)
            std::copy_n(face_.Row(y) + 4 * (face_.width - 1 - x), 4, mirrored.Row(y) + 4 * x);
    const Picture one = SideBySide(face_, Empty(face_)), two = SideBySide(face_, mirrored);
    // The second face comes, goes, and once the rows have shrunk comes again
    // into the slot it had: its band and its skin model row start afresh.
    constexpr int kSecondFrom = 30, kSecondUntil = 70, kSecondAgain = 135, kFrames = 170;
    auto pictureAt = [&](int frame) {
        const bool second = (frame >= kSecondFrom && frame < kSecondUntil) || frame >= kSecondAgain;
        return Camera(second ? two : one, frame);
    };
    std::vector<Picture> runs[2];
    for (int all = 0; all < 2; ++all) {
        SCOPED_TRACE(all == 1 ? "atlases for every slot" : "atlases for the slots in use");
        FFInstanceID id = Add(one.width, one.height);
        if (all == 1) SizeEffectTargetsForAllSlots(id);
        int shrunkAgain = -1;
        for (int frame = 0; frame < kFrames; ++frame) {
            Frame(frame, pictureAt(frame), &runs[all]);
            const int32_t slots = EffectBeauty(id).Slots(), rows = EffectBeauty(id).Targets().rows;
            ASSERT_EQ(slots, 4);
            if (frame == kSecondFrom - 1) {
                ASSERT_EQ(EffectTracker(id).FaceCount(), 1);
                EXPECT_EQ(rows, all == 1 ? slots : 2) << "one face in slot 0 and a spare slot";
            }
            if (frame == kSecondUntil - 1) {
                ASSERT_EQ(EffectTracker(id).FaceCount(), 2);
                EXPECT_EQ(rows, slots) << "two faces and a spare slot";
            }
            if (frame >= kSecondUntil && frame < kSecondAgain && rows == 2 && shrunkAgain < 0) shrunkAgain = frame;
        }
        EXPECT_EQ(EffectTracker(id).FaceCount(), 2);
        EXPECT_EQ(EffectBeauty(id).Targets().rows, 4) << "grown again for the second face";
        if (all == 0) {
            ASSERT_GE(shrunkAgain, 0) << "the rows shrink after the second face left";
            EXPECT_GE(shrunkAgain, kSecondUntil + BeautyRenderer::kRowShrinkFrames) << "not before a second";
        }
        RemoveAll();
    }
    ASSERT_EQ(runs[0].size(), runs[1].size());
    for (size_t i = 0; i < runs[0].size(); ++i) ASSERT_EQ(runs[0][i].rgba, runs[1][i].rgba) << "frame " << i;
}
