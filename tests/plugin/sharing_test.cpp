// Copies of the effect on one GL context, driven through plugMain as a host
// drives them: copies that show the same picture share the work of one and
// agree with it; copies whose pictures differ never share; a copy that is
// deleted leaves its followers going.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "face/face_tracker.h"
#include "gpu/gl.h"
#include "host/frame_io.h"
#include "plugin/sharing_state.h"
#include "tests/face/face_fixture.h"
#include "tests/support/effect_instance.h"
#include "tests/support/plugin_test.h"

namespace {

constexpr double kFps = 30.0;

Picture Camera(const Picture& face, int frame) { return NoisyCamera(face, frame); }

int64_t NetworkRuns(FFInstanceID instance) {
    const FaceTrackerCounters& c = EffectTracker(instance).Counters();
    return c.meshRuns + c.detectorRuns;
}

// Mean absolute difference in 8-bit levels over all channels.
double MeanDifference(const Picture& a, const Picture& b) {
    if (a.rgba.size() != b.rgba.size() || a.rgba.empty()) return 1e9;
    double sum = 0.0;
    for (size_t i = 0; i < a.rgba.size(); ++i) sum += std::abs(int(a.rgba[i]) - int(b.rgba[i]));
    return sum / double(a.rgba.size());
}

class Sharing : public PluginTest {
protected:
    using PictureOf = std::function<Picture(int copy, int frame)>;

    void SetUp() override {
        PluginTest::SetUp();
        face_ = LoadTestPicture("astronaut_face_192.png");
        ASSERT_GT(face_.width, 0);
    }

    void Start(int copies) {
        for (int k = 0; k < copies; ++k) {
            auto frame = std::make_unique<HostFrame>();
            ASSERT_TRUE(frame->Create(face_.width, face_.height));
            frames_.push_back(std::move(frame));
            copies_.push_back(Instantiate(face_.width, face_.height));
            ASSERT_NE(copies_.back(), nullptr);
        }
        outputs_.assign(copies, Picture{});
    }

    // One host frame: every live copy in order, each into its own framebuffer.
    void Frame(int index, const PictureOf& pictureOf) {
        for (size_t k = 0; k < copies_.size(); ++k) {
            if (copies_[k] == nullptr) continue;
            ASSERT_TRUE(frames_[k]->Upload(pictureOf(int(k), index)));
            ASSERT_EQ(plugin_.SetTime(copies_[k], index / kFps), FF_SUCCESS);
            frames_[k]->BindOutput();
            const FFGLTextureStruct input = frames_[k]->Input();
            ASSERT_EQ(plugin_.Process(copies_[k], &input, frames_[k]->Framebuffer()), FF_SUCCESS);
        }
        for (size_t k = 0; k < copies_.size(); ++k) {
            if (copies_[k] != nullptr) {
                ASSERT_TRUE(frames_[k]->ReadOutput(&outputs_[k]));
            }
        }
    }

    int64_t AllNetworkRuns() const {
        int64_t runs = 0;
        for (FFInstanceID copy : copies_)
            if (copy != nullptr) runs += NetworkRuns(copy);
        return runs;
    }

    void Stop() {
        for (FFInstanceID& copy : copies_)
            if (copy != nullptr) Deinstantiate(copy);
        copies_.clear();
        frames_.clear();
    }

    Picture face_;
    std::vector<std::unique_ptr<HostFrame>> frames_;
    std::vector<FFInstanceID> copies_;
    std::vector<Picture> outputs_;
};

constexpr int kWarmFrames = 100;  // stable frames and identical comparisons before sharing
constexpr int kTailFrames = 10;

}  // namespace

class SharingCopies : public Sharing, public ::testing::WithParamInterface<int> {};

TEST_P(SharingCopies, AgreeWithOneCopyAndPayForOne) {
    const int copies = GetParam();
    const PictureOf sameCamera = [this](int, int frame) { return Camera(face_, frame); };
    // One copy alone: the output every copy should show, and its network runs.
    Start(1);
    for (int i = 0; i < kWarmFrames; ++i) Frame(i, sameCamera);
    const int64_t aloneBefore = AllNetworkRuns();
    std::vector<Picture> alone;
    for (int i = kWarmFrames; i < kWarmFrames + kTailFrames; ++i) {
        Frame(i, sameCamera);
        alone.push_back(outputs_[0]);
    }
    const int64_t aloneRuns = AllNetworkRuns() - aloneBefore;
    Stop();
    ASSERT_GT(aloneRuns, 0);

    Start(copies);
    for (int i = 0; i < kWarmFrames; ++i) Frame(i, sameCamera);
    const int64_t before = AllNetworkRuns();
    for (int i = kWarmFrames; i < kWarmFrames + kTailFrames; ++i) {
        Frame(i, sameCamera);
        for (int k = 1; k < copies; ++k) {
            EXPECT_TRUE(EffectSharing(copies_[k]).resultFollower) << "copy " << k << " frame " << i;
            EXPECT_EQ(outputs_[k].rgba, outputs_[0].rgba) << "copy " << k << " shows the first copy's result";
        }
        EXPECT_LT(MeanDifference(outputs_[0], alone[i - kWarmFrames]), 0.25) << "frame " << i;
    }
    EXPECT_LE(AllNetworkRuns() - before, aloneRuns + 1);
    Stop();
}

INSTANTIATE_TEST_SUITE_P(TwoThreeFour, SharingCopies, ::testing::Values(2, 3, 4));

TEST_F(Sharing, DifferentPicturesNeverShare) {
    const Picture other = Resampled(LoadTestPicture("astronaut.png"), face_.width, face_.height);
    struct Case {
        const char* what;
        PictureOf pictureOf;
    };
    const Case cases[] = {
        {"another picture", [&](int copy, int frame) { return Camera(copy == 0 ? face_ : other, frame); }},
        {"the same camera a frame behind", [&](int copy, int frame) { return Camera(face_, frame - copy); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start(2);
        for (int i = 0; i < kWarmFrames; ++i) {
            Frame(i, c.pictureOf);
            for (FFInstanceID copy : copies_) {
                const SharingState& s = EffectSharing(copy);
                ASSERT_FALSE(s.resultFollower || s.faceFollower) << "frame " << i;
            }
        }
        Stop();
    }
}

TEST_F(Sharing, FollowersGoOnWhenTheirLeadIsDeleted) {
    const PictureOf sameCamera = [this](int, int frame) { return Camera(face_, frame); };
    Start(1);
    std::vector<Picture> alone;
    for (int i = 0; i < kWarmFrames + 4; ++i) {
        Frame(i, sameCamera);
        alone.push_back(outputs_[0]);
    }
    Stop();

    Start(3);
    for (int i = 0; i < kWarmFrames; ++i) Frame(i, sameCamera);
    ASSERT_TRUE(EffectSharing(copies_[1]).resultFollower);
    ASSERT_TRUE(EffectSharing(copies_[2]).resultFollower);
    Deinstantiate(copies_[0]);
    copies_[0] = nullptr;
    for (int i = kWarmFrames; i < kWarmFrames + 4; ++i) {
        Frame(i, sameCamera);
        for (int k = 1; k < 3; ++k)
            EXPECT_LT(MeanDifference(outputs_[k], alone[i]), 0.25) << "copy " << k << " frame " << i;
    }
    // The two left over find each other again later; they never stop drawing.
    EXPECT_FALSE(EffectSharing(copies_[1]).resultFollower);
    Stop();
}

TEST_F(Sharing, RepeatedAndStillPicturesRunNoNetwork) {
    Start(1);
    // Each camera picture twice: once the pattern is learnt, the second one
    // runs no network and shows the same output.
    const PictureOf twice = [this](int, int frame) { return Camera(face_, frame / 2); };
    for (int i = 0; i < 40; ++i) Frame(i, twice);
    for (int i = 40; i < 50; i += 2) {
        Frame(i, twice);
        const Picture first = outputs_[0];
        const int64_t runs = NetworkRuns(copies_[0]);
        Frame(i + 1, twice);
        EXPECT_EQ(NetworkRuns(copies_[0]), runs) << "frame " << i + 1;
        EXPECT_EQ(outputs_[0].rgba, first.rgba) << "frame " << i + 1;
    }
    Stop();
    // A still picture: once its history is all repeats, the networks stop.
    Start(1);
    const PictureOf still = [this](int, int) { return face_; };
    for (int i = 0; i < 60; ++i) Frame(i, still);
    const int64_t runs = NetworkRuns(copies_[0]);
    for (int i = 60; i < 70; ++i) Frame(i, still);
    EXPECT_EQ(NetworkRuns(copies_[0]), runs);
    EXPECT_EQ(EffectTracker(copies_[0]).FaceCount(), 1);
    Stop();
}

TEST_F(Sharing, AFollowerLeavesWhenItsPictureOrSettingsDiffer) {
    const Picture other = Resampled(LoadTestPicture("astronaut.png"), face_.width, face_.height);
    struct Case {
        const char* what;
        bool newPicture;  // else a beauty setting changes
    };
    const Case cases[] = {{"another picture", true}, {"another beauty setting", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool switched = false;
        const PictureOf camera = [&](int copy, int frame) {
            return Camera(copy == 1 && switched ? other : face_, frame);
        };
        Start(2);
        for (int i = 0; i < kWarmFrames; ++i) Frame(i, camera);
        ASSERT_TRUE(EffectSharing(copies_[1]).resultFollower);
        if (c.newPicture) {
            // The comparison of the very frame sends the follower's own picture
            // instead of the lead's result; then it leaves and restarts.
            switched = true;
            Frame(kWarmFrames, camera);
            EXPECT_EQ(outputs_[1].rgba, Camera(other, kWarmFrames).rgba);
            for (int i = kWarmFrames + 1; i < kWarmFrames + 4; ++i) Frame(i, camera);
            EXPECT_FALSE(EffectSharing(copies_[1]).resultFollower);
            EXPECT_FALSE(EffectSharing(copies_[1]).faceFollower);
        } else {
            // Other settings: it takes the lead's state over and goes on with
            // the lead's face AI, its own beauty passes.
            const int colorLevel = plugin_.FindParam("Color Level");
            ASSERT_GE(colorLevel, 0);
            ASSERT_EQ(plugin_.SetParam(copies_[1], colorLevel, 90.f), FF_SUCCESS);
            for (int i = kWarmFrames; i < kWarmFrames + 3; ++i) {
                Frame(i, camera);
                EXPECT_FALSE(EffectSharing(copies_[1]).resultFollower) << "frame " << i;
                EXPECT_TRUE(EffectSharing(copies_[1]).faceFollower) << "frame " << i;
                // The person mask does not depend on colour: it shows the lead's.
                EXPECT_TRUE(EffectSharing(copies_[1]).borrowedBody) << "frame " << i;
            }
            EXPECT_GT(MeanDifference(outputs_[1], outputs_[0]), 0.05) << "the setting shows";
        }
        Stop();
    }
}
