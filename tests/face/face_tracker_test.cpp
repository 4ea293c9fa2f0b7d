// The face AI driven frame by frame through FaceTracker::Run, as the frame
// driver does, on real photographs and on motion built from them.
#include <cmath>

#include "tests/face/face_fixture.h"

class FaceTrackerTest : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        sample_ = LoadTestPicture("sample.jpg");
        ASSERT_EQ(sample_.width, 512);
    }
    Picture sample_;
};

static float EyeDistance(const FaceState& state, int slot) {
    return std::hypot(state.Lm(slot, 263)[0] - state.Lm(slot, 33)[0], state.Lm(slot, 263)[1] - state.Lm(slot, 33)[1]);
}

TEST_F(FaceTrackerTest, StillPicturesSettleIntoSlots) {
    struct Case {
        const char* name;
        int faces;
        bool turned;
    };
    const Case cases[] = {{"sample.jpg", 1, false}, {"face_turned_cameraman.png", 1, true}, {"coffee.png", 0, false}};
    for (const Case& c : cases) {
        FaceRig rig;
        ASSERT_TRUE(rig.Start());
        rig.settings.fps = 30.f;
        const Picture picture = LoadTestPicture(c.name);
        for (int i = 0; i < 12; ++i) rig.Run(Nudged(picture, i));
        FaceState state(rig.tracker);
        EXPECT_EQ(state.ActiveCount(), c.faces) << c.name;
        EXPECT_EQ(rig.tracker.FaceCount(), c.faces) << c.name << ": the read-back arrives";
        if (c.faces == 0) {
            // Only the first frame ran the mesh; the rest were probes, and a
            // picture that stands still is probed once, then only after a
            // change or two seconds.
            EXPECT_EQ(rig.tracker.Counters().meshRuns, 1) << c.name;
            EXPECT_EQ(rig.tracker.Counters().finderRuns, 2) << c.name;
            EXPECT_GT(rig.tracker.StillCount(), 4) << c.name;
            continue;
        }
        EXPECT_FLOAT_EQ(state.Col(0, 1)[2], 12.f) << c.name << ": age";
        EXPECT_FLOAT_EQ(state.Col(0, 4)[1], 1.f) << c.name << ": faded in";
        const float turn = std::fabs(state.Col(0, 6)[1]);
        EXPECT_EQ(turn > 0.5f, c.turned) << c.name << ": head turn " << turn;
        // A still frontal face is measured on every other frame only (the
        // turned head's landmarks move too much to count as still).
        if (!c.turned) {
            EXPECT_LT(rig.tracker.Counters().meshRuns, 10) << c.name;
            EXPECT_GT(rig.tracker.Counters().stillSkips, 2) << c.name;
        }
    }
}

TEST_F(FaceTrackerTest, SmoothedLandmarksLieWhereAPersonWouldPutThem) {
    FaceRig rig;
    ASSERT_TRUE(rig.Start());
    for (int i = 0; i < 8; ++i) rig.Run(sample_);
    FaceState state(rig.tracker);
    const float eye = EyeDistance(state, 0);
    EXPECT_NEAR(eye, 62.f, 6.f);
    for (const Mark& m : kSampleMarks) {
        const float* p = state.Lm(0, m.index);
        EXPECT_FLOAT_EQ(p[3], 1.f);
        EXPECT_LT(std::hypot(p[0] - m.x, p[1] - m.y), 0.1f * eye) << "landmark " << m.index;
    }
    // Eye geometry of the face table: centred between the outer eye corners, level.
    const float* eyes = state.Col(0, 3);
    EXPECT_NEAR(eyes[0], 225.f, 0.1f * eye);
    EXPECT_NEAR(eyes[1], 101.5f, 0.1f * eye);
    EXPECT_NEAR(eyes[3], 0.05f, 0.05f);
}

TEST_F(FaceTrackerTest, FollowsPanZoomAndRollWithoutLag) {
    FaceRig rig;
    ASSERT_TRUE(rig.Start());
    rig.settings.fps = 30.f;
    rig.settings.smoothing = 0.25f + 0.75f * 0.8f;
    float worst = 0.f, step = 0.f, eye = 0.f;
    float previous[4][2] = {};
    for (int i = 0; i < 60; ++i) {
        Motion m;
        m.cx = m.cy = 256.f;
        m.dx = 1.5f * i - 45.f;
        m.dy = 0.5f * i - 15.f;
        m.scale = 0.9f + 0.004f * i;
        m.angle = 0.006f * i - 0.18f;
        rig.Run(Moved(sample_, 512, 512, m, 3.f, i));
        FaceState state(rig.tracker);
        ASSERT_EQ(state.ActiveCount(), 1) << "frame " << i;
        ASSERT_TRUE(state.Active(0)) << "frame " << i;
        ASSERT_EQ(state.Col(0, 1)[3] > 0.5f, i == 0) << "frame " << i << ": new only once";
        eye = EyeDistance(state, 0);
        for (int k = 0; k < 4; ++k) {
            float x, y;
            m.Apply(kSampleMarks[k].x, kSampleMarks[k].y, &x, &y);
            const float* p = state.Lm(0, kSampleMarks[k].index);
            if (i >= 3) worst = std::max(worst, std::hypot(p[0] - x, p[1] - y));
            if (i > 0) step = std::max(step, std::hypot(x - previous[k][0], y - previous[k][1]));
            previous[k][0] = x;
            previous[k][1] = y;
        }
    }
    std::printf("pan/zoom/roll: worst landmark error %.2f px, largest step %.2f px per frame, eye distance %.1f px\n",
                worst, step, eye);
    // Measurement error of the network (about 0.1 eye distance at most for the
    // hand marks) plus at most a frame of lag.
    EXPECT_LT(worst, 0.1f * eye + step);
}

// Mean over all landmarks of the standard deviation of their position over
// frames 10..39 of a still, noisy sequence, in eye distances.
static float Jitter(const Picture& picture, float antiFlicker) {
    FaceRig rig;
    if (!rig.Start()) return 1e9f;
    rig.settings.fps = 30.f;
    rig.settings.smoothing = 0.25f + 0.75f * antiFlicker / 100.f;
    std::vector<double> sum(468 * 2, 0.0), square(468 * 2, 0.0);
    float eye = 1.f;
    const int first = 10, frames = 40;
    for (int i = 0; i < frames; ++i) {
        rig.Run(Moved(picture, 512, 512, Motion{}, 4.f, 100 + i));
        if (i < first) continue;
        FaceState state(rig.tracker);
        if (!state.Active(0)) return 1e9f;
        eye = EyeDistance(state, 0);
        for (int k = 0; k < 468 * 2; ++k) {
            const double v = state.Lm(0, k / 2)[k % 2];
            sum[k] += v;
            square[k] += v * v;
        }
    }
    const int n = frames - first;
    double total = 0.0;
    for (int j = 0; j < 468; ++j) {
        double variance = 0.0;
        for (int c = 0; c < 2; ++c) {
            const double mean = sum[2 * j + c] / n;
            variance += std::max(0.0, square[2 * j + c] / n - mean * mean);
        }
        total += std::sqrt(variance);
    }
    return static_cast<float>(total / 468.0 / eye);
}

TEST_F(FaceTrackerTest, StillNoisyFaceJittersLittle) {
    const float low = Jitter(sample_, 0.f), high = Jitter(sample_, 80.f);
    std::printf("landmark jitter on a still noisy picture: %.4f eye distances with Anti-Flicker 0, %.4f with 80\n",
                low, high);
    EXPECT_LT(low, 0.01f);
    EXPECT_LT(high, 0.005f);
    EXPECT_LE(high, low);
}

TEST_F(FaceTrackerTest, FacesLeavingAndCutsEndWithTheirReason) {
    // A face slid out of the picture to the right: reason 7 (left the picture).
    {
        FaceRig rig;
        ASSERT_TRUE(rig.Start());
        rig.settings.fps = 30.f;
        float reason = 0.f;
        for (int i = 0; i < 45 && reason == 0.f; ++i) {
            Motion m;
            m.dx = 10.f * i;
            rig.Run(Moved(sample_, 512, 512, m, 2.f, i));
            reason = FaceState(rig.tracker).EndReason(0);
        }
        EXPECT_FLOAT_EQ(reason, 7.f);
        for (int i = 0; i < 3; ++i) rig.Run(FlatPicture(512, 512, 120, 120, 120));
        EXPECT_EQ(FaceState(rig.tracker).ActiveCount(), 0);
    }
    // A cut to another person at the same place: the pattern breaks (reason 3)
    // and a new face takes the free slot.
    {
        FaceRig rig;
        ASSERT_TRUE(rig.Start());
        rig.settings.fps = 30.f;
        const Picture other = LoadTestPicture("face_turned_cameraman.png");
        for (int i = 0; i < 8; ++i) rig.Run(sample_);
        // A still face is measured on every other frame: the cut shows within two.
        float reason = 0.f;
        for (int i = 0; i < 2 && reason == 0.f; ++i) {
            rig.Run(other);
            reason = FaceState(rig.tracker).EndReason(0);
        }
        EXPECT_FLOAT_EQ(reason, 3.f);
        bool fresh = false;
        for (int i = 0; i < 4 && !fresh; ++i) {
            rig.Run(other);
            FaceState state(rig.tracker);
            fresh = state.Active(0) && state.Col(0, 1)[3] > 0.5f;
        }
        EXPECT_TRUE(fresh);
    }
}

TEST_F(FaceTrackerTest, MaxFaceNumberCapsTheSlots) {
    // Three frontal faces (the cameraman's profile at this size is too weak
    // for the mesh and ends as "a new face already weak").
    const Picture group = LoadTestPicture("group_four_1280x720.png");
    for (int limit : {2, 8}) {
        FaceRig rig;
        ASSERT_TRUE(rig.Start());
        rig.settings.maxFaces = limit;
        rig.settings.smallFaces = 1;
        for (int i = 0; i < 4; ++i) rig.Run(group);
        FaceState state(rig.tracker);
        EXPECT_EQ(state.ActiveCount(), std::min(limit, 3)) << "limit " << limit;
        EXPECT_EQ(rig.tracker.FaceCount(), std::min(limit, 3)) << "limit " << limit;
        for (int b = limit; b < 8; ++b) EXPECT_FALSE(state.Active(b)) << "limit " << limit << " slot " << b;
    }
}

TEST_F(FaceTrackerTest, NewPictureSizeRestartsTheFaces) {
    FaceRig rig;
    ASSERT_TRUE(rig.Start());
    for (int i = 0; i < 5; ++i) rig.Run(sample_);
    EXPECT_FLOAT_EQ(FaceState(rig.tracker).Col(0, 1)[2], 5.f);
    rig.Run(Resampled(sample_, 600, 600));  // the rig resets on a size change, as the frame driver does
    FaceState state(rig.tracker);
    EXPECT_TRUE(state.Active(0));
    EXPECT_FLOAT_EQ(state.Col(0, 1)[3], 1.f);  // new
    EXPECT_FLOAT_EQ(state.Col(0, 1)[2], 1.f);  // age starts again
}

TEST_F(FaceTrackerTest, ProbeFindsAFaceThatAppearsAndIsDroppedOnASettingsChange) {
    // A face appearing in a picture without faces is found by the probe and
    // placed on the frame after its read-back.
    {
        FaceRig rig;
        ASSERT_TRUE(rig.Start());
        const Picture empty = Resampled(LoadTestPicture("coffee.png"), 512, 512);
        for (int i = 0; i < 5; ++i) rig.Run(empty);
        EXPECT_EQ(rig.tracker.Counters().meshRuns, 1);
        int frames = 0;
        while (frames < 4 && !FaceState(rig.tracker).Active(0)) {
            rig.Run(sample_);
            ++frames;
        }
        EXPECT_TRUE(FaceState(rig.tracker).Active(0));
        // The still check sees the change a frame late; then the probe frame
        // and the frame that applies it.
        EXPECT_EQ(frames, 3);
    }
    // 3000 x 1000 has five tiles: the probe's detector run is split over two
    // frames. A settings change in between drops it and a new probe starts.
    {
        FaceRig rig;
        ASSERT_TRUE(rig.Start());
        rig.settings.smallFaces = 1;
        const Picture wide = Resampled(LoadTestPicture("coffee.png"), 3000, 1000);
        int frames = 0;
        while (frames < 6 && rig.tracker.ProbeState() != ProbePhase::kFirstHalf) {
            rig.Run(wide);
            ++frames;
        }
        ASSERT_EQ(rig.tracker.ProbeState(), ProbePhase::kFirstHalf);
        const int64_t runs = rig.tracker.Counters().finderRuns;
        rig.settings.headWay = 2;
        rig.Run(wide);
        EXPECT_EQ(rig.tracker.ProbeState(), ProbePhase::kIdle);  // dropped, not finished
        rig.Run(wide);
        EXPECT_EQ(rig.tracker.ProbeState(), ProbePhase::kFirstHalf);  // a new probe under the new settings
        EXPECT_EQ(rig.tracker.Counters().finderRuns, runs + 1);
        rig.Run(wide);
        EXPECT_EQ(rig.tracker.ProbeState(), ProbePhase::kReading);  // which finishes on its second frame
    }
}

TEST_F(FaceTrackerTest, RunRestoresBindingsAndAdoptTakesOverTheFaces) {
    FaceRig lead, follower;
    ASSERT_TRUE(lead.Start());
    ASSERT_TRUE(follower.Start());
    EXPECT_FALSE(follower.tracker.Adopt(lead.tracker));  // nothing to take over yet
    follower.Run(Nudged(sample_, 0));  // the follower shows the same picture

    RenderTarget host;
    ASSERT_TRUE(host.Create(64, 32, GL_RGBA16F, true, 1));
    for (int i = 0; i < 6; ++i) {
        glBindFramebuffer(GL_FRAMEBUFFER, host.framebuffer);
        glViewport(3, 4, 50, 20);
        lead.Run(Nudged(sample_, i));
        GLint framebuffer = 0, viewport[4] = {0, 0, 0, 0};
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(static_cast<uint32_t>(framebuffer), host.framebuffer);
        EXPECT_EQ(viewport[0], 3);
        EXPECT_EQ(viewport[3], 20);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    host.Release();

    ASSERT_TRUE(follower.tracker.Adopt(lead.tracker));
    EXPECT_EQ(FaceState(follower.tracker).face, FaceState(lead.tracker).face);
    EXPECT_EQ(FaceState(follower.tracker).lm, FaceState(lead.tracker).lm);
    EXPECT_EQ(follower.tracker.FaceCount(), 1);
    // The follower goes on with the same face: one frame older, not new.
    follower.Run(Nudged(sample_, 6));
    FaceState state(follower.tracker);
    EXPECT_TRUE(state.Active(0));
    EXPECT_FLOAT_EQ(state.Col(0, 1)[2], 7.f);
    EXPECT_FLOAT_EQ(state.Col(0, 1)[3], 0.f);
}
