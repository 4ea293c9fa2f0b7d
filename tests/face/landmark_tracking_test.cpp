#include "face/landmark_tracking.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>

#include "face/canonical_face.h"
#include "face/head_pose.h"
#include "tests/support/face_table_fixture.h"

namespace {

constexpr double kEyeDistance = 100.0;
const double kScale = kEyeDistance / 8.89172;  // pixels per centimetre

TestPose FacePose(double roll, double x, double y) { return MakePose(0.05, -0.1, roll, kScale, x, y, 0); }

struct StepOptions {
    float presence = 0.99f;
    bool startNew = false;   // the finder puts the face into the slot this frame
    bool repeat = false;     // "Dup"
    bool hold = false;       // the mesh network did not run
    bool holdMove = false;
    bool keepActive = false;  // the slot stays active whatever the previous face table says
};

class LandmarkTrackingTest : public FaceTableFixture {
protected:
    void SetUp() override {
        FaceTableFixture::SetUp();
        ASSERT_TRUE(pose_.Create());
        ASSERT_TRUE(tracking_.Create());
        frame_ = Frame();
        frame_.rows = 1;
    }
    void TearDown() override {
        tracking_.Release();
        pose_.Release();
        FaceTableFixture::TearDown();
    }

    // One frame of slot 0 as the tracker runs it: the slot as the selection
    // leaves it, the mesh outputs measured in its crop, then the fit (when
    // the mesh ran), filter, landmark and face-state passes.
    void Step(const Points& points, const StepOptions& options = {}) {
        tables_.Flip();
        const auto previous = Read(tables_.FacePrevious());
        const auto state = Texel(previous, FaceCol::kWidth, FaceCol::kState, 0);
        if (options.hold) {
            // Nothing ran that would touch "Track" or the mesh outputs.
        } else if (options.startNew) {
            crop_ = CropAround(points);
            SetTrack(0, crop_, true, true, 0.f);
        } else if (options.keepActive) {
            SetTrack(0, crop_, true, false, 0.f);
        } else if (state[0] > 0.5f) {
            crop_ = Texel(previous, FaceCol::kWidth, FaceCol::kNextCrop, 0);
            SetTrack(0, crop_, true, false, state[2]);
        } else {
            SetTrack(0, crop_, false, false, 0.f);
        }
        if (!options.hold) SetMesh(0, points, crop_, options.presence);
        SetRepeat(options.repeat);
        frame_.hold = options.hold;
        frame_.holdMove = options.holdMove;
        if (!options.hold) {
            ASSERT_TRUE(pose_.Fit(frame_));
        }
        ASSERT_TRUE(pose_.Filter(frame_));
        ASSERT_TRUE(tracking_.Landmarks(frame_));
        ASSERT_TRUE(tracking_.FaceState(frame_));
        face_ = Read(tables_.FaceCurrent());
        lm_ = Read(tables_.LandmarksCurrent(), LmAttachment::kLm);
    }

    std::array<float, 4> Face(int32_t t) const { return Texel(face_, FaceCol::kWidth, t, 0); }
    std::array<float, 4> Lm(int32_t i) const { return Texel(lm_, kLandmarkCount, i, 0); }
    // Mean picture distance of the smoothed landmarks from the given points.
    double LmError(const Points& points) const {
        double sum = 0;
        for (int32_t i = 0; i < kLandmarkCount; ++i) sum += std::hypot(Lm(i)[0] - points[i][0], Lm(i)[1] - points[i][1]);
        return sum / kLandmarkCount;
    }

    HeadPose pose_;
    LandmarkTracking tracking_;
    FaceFrame frame_;
    std::array<float, 4> crop_ = {0, 0, 0, 0};
    std::vector<float> face_;
    std::vector<float> lm_;
};

// Per-landmark standard deviation over frames, averaged over landmarks (pixels).
double Jitter(const std::vector<Points>& frames) {
    double sum = 0;
    for (int32_t i = 0; i < kLandmarkCount; ++i) {
        double mean[2] = {0, 0}, square = 0;
        for (const Points& f : frames)
            for (int a = 0; a < 2; ++a) mean[a] += f[i][a] / frames.size();
        for (const Points& f : frames)
            square += (std::pow(f[i][0] - mean[0], 2) + std::pow(f[i][1] - mean[1], 2)) / frames.size();
        sum += std::sqrt(square);
    }
    return sum / kLandmarkCount;
}

TEST_F(LandmarkTrackingTest, SteadiesStillFaceAndFollowsMovingFace) {
    const float antiFlicker[2] = {0.f, 80.f};
    double smoothedJitter[2] = {0, 0};
    for (int run = 0; run < 2; ++run) {
        tables_.ClearStateCopies();
        frame_.fps = 30.f;
        frame_.smoothing = 0.25f + 0.75f * antiFlicker[run] / 100.f;
        std::mt19937 rng(3);
        const double noise = 0.5;
        std::vector<Points> raw, smoothed;
        for (int k = 0; k < 60; ++k) {
            const Points points = PlaceFace(FacePose(0.0, 320, 230), noise, &rng);
            Step(points, {0.99f, k == 0});
            if (k < 20) continue;
            raw.push_back(points);
            Points lm(kLandmarkCount);
            for (int32_t i = 0; i < kLandmarkCount; ++i) lm[i] = {Lm(i)[0], Lm(i)[1], Lm(i)[2]};
            smoothed.push_back(lm);
        }
        const double rawJitter = Jitter(raw);
        smoothedJitter[run] = Jitter(smoothed);
        EXPECT_EQ(Face(FaceCol::kState)[0], 1.f);
        EXPECT_EQ(Face(FaceCol::kMotion)[1], 1.f);

        // The face starts moving: 3 px per frame to the right and a roll of 0.01 rad per frame.
        double lagSum = 0, early = 0;
        int lagFrames = 0;
        for (int k = 1; k <= 30; ++k) {
            const TestPose truth = FacePose(0.01 * k, 320 + 3.0 * k, 230);
            Step(PlaceFace(truth, noise, &rng));
            const Points exact = PlaceFace(truth, 0, nullptr);
            const Points before = PlaceFace(FacePose(0.01 * (k - 1), 320 + 3.0 * (k - 1), 230), 0, nullptr);
            double motion = 0;
            for (int32_t i = 0; i < kLandmarkCount; ++i)
                motion += std::hypot(exact[i][0] - before[i][0], exact[i][1] - before[i][1]) / kLandmarkCount;
            const double lag = LmError(exact) / motion;
            if (k == 3) early = lag;
            if (k > 10) {
                lagSum += lag;
                ++lagFrames;
            }
        }
        std::printf("Anti-Flicker %.0f: landmark jitter raw %.3f px, smoothed %.3f px (%.2f %% of the eye distance); "
                    "lag after 3 frames of motion %.2f frames, settled %.2f frames\n",
                    antiFlicker[run], rawJitter, smoothedJitter[run], 100.0 * smoothedJitter[run] / kEyeDistance, early,
                    lagSum / lagFrames);
        // The face stops; then the mouth opens: chin and lower lip drop by 10 px
        // at once. The shape filter opens up with the speed of the change.
        const TestPose end = FacePose(0.3, 410, 230);
        for (int k = 0; k < 15; ++k) Step(PlaceFace(end, noise, &rng));
        Points open = PlaceFace(end, 0, nullptr);
        const CanonicalFace& canon = CanonicalFace::Get();
        std::vector<int32_t> jaw;
        for (int32_t i = 0; i < kLandmarkCount; ++i) {
            if (canon.Point(i).y > 4.f) jaw.push_back(i);
        }
        for (int32_t i : jaw) open[i][1] += 10.f;
        double remaining = 0, first = 0;
        for (int k = 1; k <= 4; ++k) {
            Points noisy = open;
            std::normal_distribution<double> gauss(0.0, noise);
            for (auto& p : noisy)
                for (float& v : p) v += static_cast<float>(gauss(rng));
            Step(noisy);
            if (k == 1)
                for (int32_t i : jaw) first += (open[i][1] - Lm(i)[1]) / 10.0 / jaw.size();
        }
        for (int32_t i : jaw) remaining += (open[i][1] - Lm(i)[1]) / 10.0 / jaw.size();
        std::printf("Anti-Flicker %.0f: a sudden 10 px jaw drop: %.0f %% left after 1 frame, %.0f %% after 4\n",
                    antiFlicker[run], 100.0 * first, 100.0 * remaining);
        EXPECT_LT(first, 0.3);
        EXPECT_LT(std::abs(remaining), 0.2);
        EXPECT_LT(smoothedJitter[run], (run == 0 ? 0.9 : 0.7) * rawJitter);
        EXPECT_LT(early, 2.0);
        EXPECT_LT(lagSum / lagFrames, 1.0);
        EXPECT_EQ(Face(FaceCol::kState)[0], 1.f);
    }
    EXPECT_LT(smoothedJitter[1], smoothedJitter[0]);
}

TEST_F(LandmarkTrackingTest, DeadBandKeepsStillCropExactlyAndVlvNodbTurnsItOff) {
    std::mt19937 rng(5);
    // Tiny motion: 0.05 px of noise on a face whose crop is about 300 px wide.
    const TestPose still = FacePose(0.02, 300, 250);
    frame_.deadBand = CropDeadBand();
    ASSERT_EQ(frame_.deadBand, 1.f);
    Step(PlaceFace(still, 0.05, &rng), {0.99f, true});
    Step(PlaceFace(still, 0.05, &rng));
    const auto kept = Face(FaceCol::kNextCrop);
    EXPECT_GT(kept[2], 200.f);
    for (int k = 0; k < 8; ++k) {
        Step(PlaceFace(still, 0.05, &rng));
        EXPECT_EQ(Face(FaceCol::kNextCrop), kept);
    }
    // A face that moves takes its crop along.
    for (int k = 1; k <= 3; ++k) Step(PlaceFace(FacePose(0.02, 300 + 6.0 * k, 250), 0.05, &rng));
    EXPECT_GT(Face(FaceCol::kNextCrop)[0], kept[0] + 10.f);

    // Held frames: with motion, tile, crop and landmarks move on with the
    // predicted pose (about 6 px); without, the table stays but for the age.
    StepOptions held;
    held.hold = true;
    held.holdMove = true;
    const auto tile = Face(FaceCol::kTile), crop = Face(FaceCol::kNextCrop);
    const float age = Face(FaceCol::kState)[2];
    Step({}, held);
    const float moved = Face(FaceCol::kTile)[0] - tile[0];
    EXPECT_NEAR(moved, 6.f, 1.5f);
    EXPECT_NEAR(Face(FaceCol::kNextCrop)[0] - crop[0], moved, 1e-3f);
    EXPECT_EQ(Face(FaceCol::kNextCrop)[2], crop[2]);
    EXPECT_EQ(Face(FaceCol::kState)[2], age + 1.f);
    EXPECT_EQ(Face(FaceCol::kChecks)[0], 0.f);
    EXPECT_LT(LmError(PlaceFace(FacePose(0.02, 300 + 6.0 * 4, 250), 0, nullptr)), 1.5);
    const auto movedFace = face_;
    held.holdMove = false;
    Step({}, held);
    for (int t = 0; t < FaceCol::kWidth; ++t) {
        if (t != FaceCol::kState) {
            EXPECT_EQ(Face(t), Texel(movedFace, FaceCol::kWidth, t, 0)) << "column " << t;
        }
    }
    EXPECT_EQ(Face(FaceCol::kState)[2], age + 2.f);

    setenv("VLV_NODB", "1", 1);
    frame_.deadBand = CropDeadBand();
    unsetenv("VLV_NODB");
    ASSERT_EQ(frame_.deadBand, 0.f);
    const TestPose there = FacePose(0.02, 318, 250);
    std::array<float, 4> previousCrop = Face(FaceCol::kNextCrop);
    for (int k = 0; k < 6; ++k) {
        const Points points = PlaceFace(there, 0.05, &rng);
        Step(points);
        const auto crop = Face(FaceCol::kNextCrop);
        EXPECT_NE(crop, previousCrop);
        previousCrop = crop;
        if (k == 0) continue;  // the first frame still leads by the velocity of the jump
        // The crop is the candidate: the aligned landmark box, 1.5 times its
        // size, led by 0.7 of the box's (here tiny) velocity.
        const auto box = CropAround(points);
        EXPECT_NEAR(crop[2], box[2], 0.02f * box[2]);
        EXPECT_NEAR(crop[3], box[3], 1e-4f);
        EXPECT_NEAR(crop[0], box[0], 0.5f);
        EXPECT_NEAR(crop[1], box[1], 0.5f);
    }
}

TEST_F(LandmarkTrackingTest, FadesInCoastsOnWeakFramesAndHoldsRepeats) {
    frame_.fps = 60.f;
    const TestPose still = FacePose(0.0, 320, 240);
    const Points points = PlaceFace(still, 0, nullptr);
    Step(points, {0.99f, true});
    EXPECT_EQ(Face(FaceCol::kState), (std::array<float, 4>{1.f, Face(FaceCol::kState)[1], 1.f, 1.f}));
    EXPECT_NEAR(Face(FaceCol::kMotion)[1], 8.f / 60.f, 1e-5f);
    EXPECT_NEAR(Face(FaceCol::kTrust)[0], 1.f, 1e-3f);  // a frontal face is trusted at once
    EXPECT_NEAR(Face(FaceCol::kEyes)[2], kEyeDistance, 0.01 * kEyeDistance);
    for (int k = 2; k <= 7; ++k) Step(points);
    EXPECT_NEAR(Face(FaceCol::kMotion)[1], 7 * 8.f / 60.f, 1e-4f);

    // A repeated picture: the table stays but for the repeat flag, the age and the fade.
    const auto before = face_;
    const auto lmBefore = lm_;
    Step(points, {0.99f, false, true});
    EXPECT_EQ(lm_, lmBefore);
    for (int t = 0; t < FaceCol::kWidth; ++t) {
        if (t == FaceCol::kState || t == FaceCol::kMotion || t == FaceCol::kChecks) continue;
        EXPECT_EQ(Face(t), Texel(before, FaceCol::kWidth, t, 0)) << "column " << t;
    }
    EXPECT_EQ(Face(FaceCol::kState)[2], 8.f);
    EXPECT_EQ(Face(FaceCol::kMotion)[1], 1.f);
    EXPECT_EQ(Face(FaceCol::kChecks)[0], 1.f);

    // Weak frames: three at full opacity on the predicted pose with a crop
    // 12 % wider each time, then fading at 6 per second.
    float side = Face(FaceCol::kNextCrop)[2];
    const float tileSide = Face(FaceCol::kTile)[2];
    for (int weak = 1; weak <= 5; ++weak) {
        Step(points, {0.2f});
        SCOPED_TRACE(weak);
        EXPECT_EQ(Face(FaceCol::kState)[0], 1.f);
        EXPECT_EQ(Face(FaceCol::kChecks)[3], static_cast<float>(weak));
        EXPECT_EQ(Face(FaceCol::kChecks)[1], 99.f);
        side = std::min(1.12f * side, 0.9f * tileSide);
        EXPECT_NEAR(Face(FaceCol::kNextCrop)[2], side, 0.01f * side);
        EXPECT_NEAR(Face(FaceCol::kMotion)[1], weak <= 3 ? 1.f : 1.f - (weak - 3) * 6.f / 60.f, 1e-4f);
        EXPECT_LT(LmError(points), 0.05);  // the last good shape carried by the pose
        EXPECT_EQ(Lm(1)[3], 1.f);
    }
    // A good measurement brings it back, fading in again from where it was.
    Step(points);
    EXPECT_EQ(Face(FaceCol::kChecks)[3], 0.f);
    EXPECT_NEAR(Face(FaceCol::kMotion)[1], 1.f - 2 * 6.f / 60.f + 8.f / 60.f, 1e-4f);
}

// How a slot ends: each case tracks a face for a while, then provokes one end.
TEST_F(LandmarkTrackingTest, EndsWithEveryReason) {
    const TestPose home = FacePose(0.0, 320, 240);
    const Points face = PlaceFace(home, 0, nullptr);
    const float weak = 0.2f;
    struct Case {
        const char* name;
        float fps;
        int trackedFrames;  // good frames before the provocation (the first starts the slot)
        std::function<void(int)> provoke;
        FaceEndReason reason;
        int endFrame;  // provoked frame on which it ends (1-based); 0: any frame up to 12
    } cases[] = {
        {"new face already weak", 30.f, 0, [&](int) { Step(face, {weak, true}); }, FaceEndReason::kNewWeak, 1},
        {"slot not on before", 30.f, 0,
         [&](int) {
             crop_ = CropAround(face);
             StepOptions options;
             options.presence = weak;
             options.keepActive = true;
             Step(face, options);
         },
         FaceEndReason::kNotOnBefore, 1},
        {"cut: the picture under the mesh changed", 30.f, 4,
         [&](int) {
             SetPicture(1, true);
             Step(face);
         },
         FaceEndReason::kCut, 1},
        // A similar picture that still correlates above -0.2: the jump of the
        // head pose of a trusted face decides.
        {"cut: another face elsewhere", 30.f, 4,
         [&](int) {
             SetPicture(7);
             Step(PlaceFace(FacePose(0.0, 400, 240), 0, nullptr));
         },
         FaceEndReason::kCut, 1},
        {"faded out before", 30.f, 4,
         [&](int) {
             const float faded[4] = {0.f, 0.f, 0.f, 0.f};
             // The previous copy becomes current's previous after the flip in Step.
             WriteTexels(tables_.FaceCurrent().Texture(), FaceCol::kMotion, 0, 1, faded);
             Step(face, {weak});
         },
         FaceEndReason::kFadedOut, 1},
        {"no head pose", 30.f, 4,
         [&](int) {
             const float none[4 * PoseCol::kWidth] = {};
             WriteTexels(tables_.PoseCurrent().Texture(), 0, 0, PoseCol::kWidth, none);
             Step(face, {weak});
         },
         FaceEndReason::kNoPose, 1},
        {"more than 12 weak frames", 60.f, 10, [&](int) { Step(face, {weak}); }, FaceEndReason::kTooManyWeak, 13},
        {"left the picture", 30.f, 4,
         [&](int k) { Step(PlaceFace(FacePose(0.0, kWidth + 80.0, 240), 0, nullptr), {k == 1 ? 0.99f : weak}); },
         FaceEndReason::kLeftPicture, 2},
        {"faded out while weak", 30.f, 4, [&](int) { Step(face, {weak}); }, FaceEndReason::kFadedWhileWeak, 0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        tables_.ClearStateCopies();
        SetPicture(1);
        frame_.fps = c.fps;
        for (int k = 0; k < c.trackedFrames; ++k) Step(face, {0.99f, k == 0});
        if (c.trackedFrames > 0) {
            ASSERT_EQ(Face(FaceCol::kState)[0], 1.f);
        }
        int ended = 0;
        for (int k = 1; k <= 20 && ended == 0; ++k) {
            c.provoke(k);
            if (Face(FaceCol::kState)[0] < 0.5f) ended = k;
        }
        if (c.endFrame > 0) {
            EXPECT_EQ(ended, c.endFrame);
        } else {
            EXPECT_TRUE(ended > 4 && ended <= 12) << ended;
        }
        const auto state = Face(FaceCol::kState);
        EXPECT_EQ(state[3], static_cast<float>(c.reason));
        EXPECT_NEAR(state[1], c.reason == FaceEndReason::kCut ? 0.99f : weak, 1e-3f);
        if (c.reason == FaceEndReason::kCut) {
            EXPECT_LT(state[2], 100.f * 0.35f);  // 100 * correlation + head turn
        } else {
            EXPECT_EQ(state[2], 0.f);
        }
        for (int t = 0; t < FaceCol::kWidth; ++t) {
            if (t == FaceCol::kState) continue;
            EXPECT_EQ(Face(t), (std::array<float, 4>{0.f, 0.f, 0.f, 0.f})) << "column " << t;
        }
        // A held frame next (the read-back that tells the driver comes later)
        // does not bring the slot back from the stale selection.
        StepOptions held;
        held.hold = true;
        Step(face, held);
        EXPECT_EQ(Face(FaceCol::kState)[0], 0.f);
    }
}

}  // namespace
