/*
 * These tests run the GPU passes of HeadPose on hand-written tables and compare what they read
 * back with poses computed on the CPU. Known poses become landmarks for Fit or finished fits for
 * Filter, and the resulting texels are turned back into a TestPose to be measured in radians,
 * scale or pixels. Filter carries its state from one frame to the next, so those tests flip the
 * tables before writing a frame's input and filtering it. The shader's rotation functions and the
 * filter gains are also checked on their own.
 */
#include "face/head_pose.h"

#include <cmath>
#include <cstdio>
#include <random>

#include "face/canonical_face.h"
#include "glsl_sources.h"
#include "gpu/gl.h"
#include "gpu/pass.h"
#include "gpu/render_target.h"
#include "gpu/scoped_keep.h"
#include "gpu/shader_program.h"
#include "tests/support/face_table_fixture.h"

namespace {

class HeadPoseTest : public FaceTableFixture {
protected:
    // The base fixture goes first here and last in TearDown, so the pose passes are created and
    // released while its set-up is in place.
    void SetUp() override {
        FaceTableFixture::SetUp();
        ASSERT_TRUE(pose_.Create());
    }
    void TearDown() override {
        pose_.Release();
        FaceTableFixture::TearDown();
    }

    // The pose a table row holds (columns 0..2 rows of R with s, Tx, Ty; column 3 x = Tz).
    static TestPose PoseAt(const std::vector<float>& table, int32_t width, int32_t b) {
        // Each of the first three texels holds a row of R in xyz, and its w carries s, Tx or Ty in
        // turn. Works for any table with this layout, so both the raw fit and the filtered pose
        // are read through it.
        TestPose pose;
        for (int i = 0; i < 3; ++i) {
            const auto texel = Texel(table, width, i, b);
            for (int j = 0; j < 3; ++j) pose.r[i][j] = texel[j];
        }
        pose.s = Texel(table, width, 0, b)[3];
        pose.t[0] = Texel(table, width, 1, b)[3];
        pose.t[1] = Texel(table, width, 2, b)[3];
        pose.t[2] = Texel(table, width, 3, b)[0];
        return pose;
    }

    // Writes a fit into "PoseRaw" the way the fit pass stores it.
    void WriteFit(int32_t b, const TestPose& pose) {
        // Four RGBA texels for one slot. Floats 3, 7 and 11 are the w components that PoseAt reads
        // back as s, Tx and Ty.
        float texels[16];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) texels[4 * i + j] = static_cast<float>(pose.r[i][j]);
        texels[3] = static_cast<float>(pose.s);
        texels[7] = static_cast<float>(pose.t[0]);
        texels[11] = static_cast<float>(pose.t[1]);
        // The 1 in y marks the fit as valid; the fit test expects the same value from the real
        // pass.
        const float depth[4] = {static_cast<float>(pose.t[2]), 1.f, 0.f, 0.f};
        std::copy(depth, depth + 4, texels + 12);
        WriteTexels(tables_.poseRaw.Texture(0), 0, b, 4, texels);
    }
    void WriteRefusedFit(int32_t b) {
        // A refused fit is zero throughout, including the y component of the fourth texel, which
        // is 1 for an accepted one.
        const float zero[16] = {};
        WriteTexels(tables_.poseRaw.Texture(0), 0, b, 4, zero);
    }

    HeadPose pose_;
};

// Mean distance in pixels between the canonical face placed with two poses.
double PlacementError(const TestPose& a, const TestPose& b) {
    // No noise is added, so the result depends on the two poses alone. Rotation, scale and shift
    // errors all end up in one pixel figure.
    const Points pa = PlaceFace(a, 0, nullptr), pb = PlaceFace(b, 0, nullptr);
    double sum = 0;
    for (int32_t i = 0; i < kLandmarkCount; ++i)
        sum += std::hypot(pa[i][0] - pb[i][0], pa[i][1] - pb[i][1], pa[i][2] - pb[i][2]);
    return sum / kLandmarkCount;
}

TEST(PoseFilterGains, FollowTheFrameRate) {
    // The gains are defined at 30 fps and rescaled so that the same time gives the same smoothing.
    // At 60 fps two frames must do the work of one: a0 = 1 - sqrt(1 - 0.28) = 0.1515 and damp =
    // sqrt(0.82) = 0.9055.
    const PoseFilterGains at30 = PoseFilterGainsFor(30.f, 0.85f);
    EXPECT_NEAR(at30.a0, 0.28f, 1e-4f);
    EXPECT_NEAR(at30.damp, 0.82f, 1e-4f);
    EXPECT_NEAR(at30.b0, 0.64f * 0.28f * 0.28f, 1e-4f);
    const PoseFilterGains at60 = PoseFilterGainsFor(60.f, 0.85f);
    EXPECT_NEAR(at60.a0, 0.1515f, 1e-3f);
    EXPECT_NEAR(at60.damp, 0.9055f, 1e-3f);
    EXPECT_NEAR(PoseFilterGainsFor(30.f, 0.25f).a0, 0.6f, 1e-4f);
    // At 5 fps a frame lasts as long as six at 30 fps, yet the expected exponent is 3, so the
    // frame time is capped: 1 - 0.512 = 0.488.
    EXPECT_NEAR(PoseFilterGainsFor(5.f, 1.f).a0, 1.f - 0.8f * 0.8f * 0.8f, 1e-4f);
}

TEST_F(HeadPoseTest, FitRecoversSimilarityAndRefusesBadLandmarks) {
    struct Case {
        const char* name;
        TestPose pose;
        double noise;
        float presence;
        bool active;
        enum { kPlain, kMirrored, kCollapsed } shape;
        bool refused;
    };
    // One case per slot, so a single Fit call handles good and refused faces side by side and a
    // slot leaking into its neighbour would show.
    const Case cases[kFaceSlots] = {
        {"frontal", MakePose(0, 0, 0, 11.2, 320, 240, 0), 0.0, 0.99f, true, Case::kPlain, false},
        {"rolled, noisy", MakePose(0, 0, 0.5, 5.0, 100, 400, 30), 0.3, 0.9f, true, Case::kPlain, false},
        {"turned and tilted", MakePose(0.2, 0.7, 0, 20.0, 500, 100, -40), 1.0, 0.8f, true, Case::kPlain, false},
        {"turned, rolled, upside", MakePose(0.3, -0.6, 2.4, 8.0, 50, 60, 5), 0.5, 0.99f, true, Case::kPlain,
         false},
        {"mirrored", MakePose(0.1, 0.3, 0.2, 11.0, 320, 240, 0), 0.3, 0.99f, true, Case::kMirrored, true},
        {"collapsed", MakePose(0, 0, 0, 11.0, 320, 240, 0), 0.0, 0.99f, true, Case::kCollapsed, true},
        {"weak", MakePose(0, 0, 0, 11.0, 320, 240, 0), 0.0, 0.3f, true, Case::kPlain, true},
        {"inactive", MakePose(0, 0, 0, 11.0, 320, 240, 0), 0.0, 0.99f, false, Case::kPlain, true},
    };
    std::mt19937 rng(7);
    for (int32_t b = 0; b < kFaceSlots; ++b) {
        const Case& c = cases[b];
        Points points = PlaceFace(c.pose, c.noise, &rng);
        // The crop comes from the undistorted face, so the mirrored and collapsed cases keep a
        // plausible crop and must be refused for their shape.
        const auto crop = CropAround(points);
        // Reflecting x about the crop centre keeps the face inside its crop but reverses its
        // handedness, which no proper rotation can reproduce.
        if (c.shape == Case::kMirrored)
            for (auto& p : points) p[0] = 2.f * crop[0] - p[0];
        // With all landmarks on one point there is no extent from which to find a scale or
        // rotation.
        if (c.shape == Case::kCollapsed)
            for (auto& p : points) p = points[1];
        SetMesh(b, points, crop, c.presence);
        SetTrack(b, crop, c.active, false, 5.f);
        // The previous smoothed landmarks lie 3 px right and 4 px down: 5 px of
        // motion, 0.05 eye distances at a previous eye distance of 100 px.
        std::vector<float> previous(kLandmarkCount * 4);
        for (int32_t i = 0; i < kLandmarkCount; ++i) {
            previous[4 * i + 0] = points[i][0] + 3.f;
            previous[4 * i + 1] = points[i][1] + 4.f;
            previous[4 * i + 3] = 1.f;
        }
        WriteTexels(tables_.LandmarksPrevious().Texture(LmAttachment::kLm), 0, b, kLandmarkCount, previous.data());
        const float eyes[4] = {0.f, 0.f, 100.f, 0.f};
        WriteTexels(tables_.FacePrevious().Texture(), FaceCol::kEyes, b, 1, eyes);
    }
    ASSERT_TRUE(pose_.Fit(Frame()));
    const auto raw = Read(tables_.poseRaw, 0);
    const auto speed = Read(tables_.poseRaw, PoseRawCol::kSpeedAttachment);
    for (int32_t b = 0; b < kFaceSlots; ++b) {
        const Case& c = cases[b];
        SCOPED_TRACE(c.name);
        // Presence and the speed are stored even when the fit is refused, so these checks come
        // before the refused branch.
        const auto s0 = Texel(speed, PoseRawCol::kWidth, 0, b);
        EXPECT_NEAR(s0[1], c.presence, 1e-4f);
        EXPECT_EQ(s0[3], 1.f);
        // The weak case is included: its fit is refused but its motion is still measured. The
        // tolerance is 0.0005 without noise and 0.02 with it.
        if (c.active && c.shape == Case::kPlain) {
            EXPECT_NEAR(s0[0], 0.05f, 0.05f * (c.noise > 0 ? 0.4f : 0.01f));
        }
        if (!c.active) {
            EXPECT_EQ(s0[0], 0.f);
        }
        if (c.refused) {
            for (int t = 0; t < PoseRawCol::kWidth; ++t)
                for (int k = 0; k < 4; ++k) EXPECT_EQ(Texel(raw, PoseRawCol::kWidth, t, b)[k], 0.f);
            continue;
        }
        const TestPose fit = PoseAt(raw, PoseRawCol::kWidth, b);
        EXPECT_EQ(Texel(raw, PoseRawCol::kWidth, 3, b)[1], 1.f);
        // The limits grow with the landmark noise. At 1 px they allow 0.005 rad of rotation and
        // 0.17 px of mean placement error.
        EXPECT_LT(RotationDistance(fit.r, c.pose.r), 1e-3 + 0.004 * c.noise);
        EXPECT_NEAR(fit.s / c.pose.s, 1.0, 1e-4 + 0.002 * c.noise);
        EXPECT_LT(PlacementError(fit, c.pose), 0.02 + 0.15 * c.noise);
    }
}

// Runs a program made of the rotation piece and a body over a 1-row target
// of the given width and reads the result.
std::vector<float> RunRotationProgram(const char* body, int32_t width, const std::vector<float>& vectors,
                                      const ScreenQuad& quad) {
    ShaderProgram program;
    EXPECT_TRUE(program.Create(ScreenQuadVertexSource(), FacePicturePrelude() + ShaderSource({glsl::face_rotation, body})));
    RenderTarget target;
    // Full float channels are needed, as the callers compare results to about 1e-5.
    EXPECT_TRUE(target.Create(width, 1, GL_RGBA32F, false, 1));
    {
        const ScopedKeep keep(kKeepTarget);
        Pass pass(program, std::initializer_list<uint32_t>{});
        // Pixel k is shaded at x = k + 0.5, which the bodies truncate to k to pick their vector.
        // Each vector thus yields one RGBA result, four floats at out[4 * k].
        pass.Vec3Array("W", vectors.data(), width);
        pass.Draw(target, width, 1, quad, false);
    }
    std::vector<float> out = ReadTextureRGBA(target.Texture(), width, 1);
    target.Release();
    program.Release();
    return out;
}

TEST_F(HeadPoseTest, RotationExpAndLogRoundTrip) {
    // Zero and tiny vectors exercise the limit where dividing by the angle breaks down. The
    // largest angle is 2.5, below pi, because beyond pi the logarithm would return a different
    // vector for the same rotation. There are eight vectors, the size of W in both shaders.
    const std::vector<float> vectors = {0.f,   0.f,    0.f,   1e-7f, 0.f,   0.f,  1e-4f, 2e-4f, -1e-4f,
                                        0.3f,  0.f,    0.f,   0.2f,  -0.5f, 0.9f, 0.f,   0.f,   2.5f,
                                        1.2f,  1.2f,   -1.3f, -0.4f, 0.02f, 0.f};
    const int32_t n = static_cast<int32_t>(vectors.size() / 3);
    const char* body = R"(
uniform vec3 W[8];
void main()
{
	vec3 w = W[int(gl_FragCoord.x)];
	mat3 r = RotationExp(w);
	// Applying the rotation to a probe vector, and the rotation vector back.
	o = vec4(RotationLog(r), length(r * vec3(0.3, -0.5, 0.8) - RotationExp(0.5 * w) * (RotationExp(0.5 * w) * vec3(0.3, -0.5, 0.8))));
}
)";
    const auto logs = RunRotationProgram(body, n, vectors, quad_);
    const char* apply = R"(
uniform vec3 W[8];
void main()
{
	mat3 r = RotationExp(W[int(gl_FragCoord.x)]);
	o = vec4(r * vec3(0.3, -0.5, 0.8), determinant(r));
}
)";
    const auto applied = RunRotationProgram(apply, n, vectors, quad_);
    for (int32_t k = 0; k < n; ++k) {
        const double w[3] = {vectors[3 * k], vectors[3 * k + 1], vectors[3 * k + 2]};
        const double angle = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
        SCOPED_TRACE(angle);
        for (int a = 0; a < 3; ++a) EXPECT_NEAR(logs[4 * k + a], w[a], 1e-6 + 2e-6 * angle);
        EXPECT_LT(logs[4 * k + 3], 1e-5f);  // exp(w) = exp(w/2)^2
        double r[3][3];
        // The CPU rotation is an independent reference. A round trip alone would also pass if exp
        // and log shared the same wrong sign or transposition.
        RotationFromVector(w, r);
        const double probe[3] = {0.3, -0.5, 0.8};
        for (int a = 0; a < 3; ++a)
            EXPECT_NEAR(applied[4 * k + a], r[a][0] * probe[0] + r[a][1] * probe[1] + r[a][2] * probe[2], 1e-5);
        // A determinant of 1 rules out scaling and reflection.
        EXPECT_NEAR(applied[4 * k + 3], 1.f, 1e-5f);
    }
}

// One filter frame on slot 0; the pose tables flip first, as on every frame.
struct FilterStep {
    bool measured = true;  // a fit is in "PoseRaw"; false: refused
    // On a repeat or a hold no fit is written, so measured has no effect then.
    bool repeat = false;
    bool hold = false;
    bool holdMove = false;
};

TEST_F(HeadPoseTest, FilterFollowsConstantMotionAcrossRepeatsHoldsAndRefusals) {
    // Truth: 4 px right and 2 px up, a turn of 0.022 rad and a growth of
    // 0.3 % per frame.
    auto truth = [](int k) {
        // Scale grows exponentially, so its logarithm changes by a constant 0.003 per frame. At k
        // = 10 the face is at x = 240, y = 220.
        TestPose pose = MakePose(0.0, 0.01 * k, 0.02 * k, 11.0 * std::exp(0.003 * k), 200 + 4.0 * k, 240 - 2.0 * k, 0);
        return pose;
    };
    FaceFrame frame = Frame();
    frame.fps = 30.f;
    frame.smoothing = 0.85f;
    const std::array<float, 4> crop = {320, 240, 300, 0};
    std::vector<float> pose;
    auto step = [&](int k, const FilterStep& s) {
        // The flip makes the last result the previous state that Filter predicts from. Only k = 0
        // is flagged as new, so later frames continue the same track.
        tables_.Flip();
        SetTrack(0, crop, true, k == 0, static_cast<float>(k));
        if (!s.repeat && !s.hold) {
            if (s.measured) WriteFit(0, truth(k));
            else WriteRefusedFit(0);
        }
        SetRepeat(s.repeat);
        frame.hold = s.hold;
        frame.holdMove = s.holdMove;
        ASSERT_TRUE(pose_.Filter(frame));
        pose = Read(tables_.PoseCurrent());
    };
    // Lag of the filtered pose behind the truth, in frames of motion.
    auto lag = [&](int frameIndex) {
        // Dividing by one frame of true motion makes the limit independent of speed: 0.25 means a
        // quarter of a frame behind.
        return PlacementError(PoseAt(pose, PoseCol::kWidth, 0), truth(frameIndex)) /
               PlacementError(truth(frameIndex), truth(frameIndex - 1));
    };
    // k runs on through all phases below, so the truth keeps moving even on frames without a fit;
    // k - 1 is the frame just filtered.
    int k = 0;
    for (; k < 20; ++k) step(k, {});
    // Settled: the filtered pose sits on the moving truth.
    std::printf("pose lag on constant motion: %.2f frames\n", lag(k - 1));
    EXPECT_LT(lag(k - 1), 0.25);
    EXPECT_LT(Texel(pose, PoseCol::kWidth, PoseCol::kState, 0)[3], 1.5f);  // innovation
    EXPECT_NEAR(Texel(pose, PoseCol::kWidth, PoseCol::kAvgMove, 0)[0], 4.f, 0.1f);
    EXPECT_NEAR(Texel(pose, PoseCol::kWidth, PoseCol::kAvgMove, 0)[1], -2.f, 0.1f);

    // Three repeated pictures: the pose stays and the repeats are counted;
    // the next picture is predicted four frames ahead.
    const auto beforeRepeats = pose;
    // The last fit was at k = 19 and the next comes at k = 23, by which time the face has moved 16
    // px right.
    for (int r = 1; r <= 3; ++r, ++k) {
        step(k, {true, true});
        EXPECT_EQ(Texel(pose, PoseCol::kWidth, PoseCol::kRow1, 0), Texel(beforeRepeats, PoseCol::kWidth, 1, 0));
        EXPECT_EQ(Texel(pose, PoseCol::kWidth, PoseCol::kState, 0)[2], static_cast<float>(r));
    }
    step(k++, {});
    std::printf("pose lag after three repeats: %.2f frames\n", lag(k - 1));
    EXPECT_LT(lag(k - 1), 0.5);
    EXPECT_LT(Texel(pose, PoseCol::kWidth, PoseCol::kState, 0)[3], 3.f);
    EXPECT_EQ(Texel(pose, PoseCol::kWidth, PoseCol::kState, 0)[2], 0.f);

    // A held frame with motion moves on by the averaged step; without motion it stays exactly.
    step(k++, {true, false, true, true});
    // The truth has moved on too, so a pose that stayed put would be about a frame behind and
    // fail.
    EXPECT_LT(lag(k - 1), 0.5);
    const auto moved = pose;
    step(k++, {true, false, true, false});
    EXPECT_EQ(pose, moved);

    // Refused fits: predicted on, slowing down by 0.8 per frame.
    step(k++, {false});
    // One refused frame shrinks the averaged step from 4 px to 3.2 px. The innovation slot then
    // reads 99, as there was no measurement to compare with.
    const float stepX = Texel(pose, PoseCol::kWidth, PoseCol::kAvgMove, 0)[0];
    EXPECT_NEAR(stepX, 0.8f * 4.f, 0.15f);
    EXPECT_EQ(Texel(pose, PoseCol::kWidth, PoseCol::kState, 0)[3], 99.f);
    EXPECT_EQ(Texel(pose, PoseCol::kWidth, PoseCol::kState, 0)[1], 1.f);

    // A new slot with a refused fit has no pose at all.
    tables_.Flip();
    // The previous table still holds the predicted pose, so the new flag must keep it from being
    // carried over.
    SetTrack(0, crop, true, true, 0);
    WriteRefusedFit(0);
    SetRepeat(false);
    frame.hold = frame.holdMove = false;
    ASSERT_TRUE(pose_.Filter(frame));
    for (float v : Read(tables_.PoseCurrent())) EXPECT_EQ(v, 0.f);
}

TEST_F(HeadPoseTest, FilterSteadiesNoisyStillPose) {
    const TestPose still = MakePose(0.1, -0.2, 0.05, 11.2, 320, 240, 0);
    const std::array<float, 4> crop = {320, 240, 300, 0};
    double ratio[2] = {0, 0};
    const float antiFlicker[2] = {0.f, 80.f};
    for (int run = 0; run < 2; ++run) {
        // Reseeding in each run gives both smoothing settings the same random sequence, so their
        // ratios can be compared.
        std::mt19937 rng(11);
        std::normal_distribution<double> gauss(0.0, 1.0);
        FaceFrame frame = Frame();
        frame.fps = 30.f;
        // Anti-Flicker 0 gives a smoothing of 0.25 and 80 gives 0.85, for which the gains test
        // expects a0 of 0.6 and 0.28 at 30 fps.
        frame.smoothing = 0.25f + 0.75f * antiFlicker[run] / 100.f;
        double rawError = 0, filteredError = 0;
        int counted = 0;
        for (int k = 0; k < 90; ++k) {
            tables_.Flip();
            // The tables are not cleared between runs; the new flag at k = 0 starts the second one
            // afresh.
            SetTrack(0, crop, true, k == 0, static_cast<float>(k));
            // Noise of a measurement: 0.5 px in position, 0.004 rad, 0.3 % in scale.
            TestPose measured = MakePose(0.1 + 0.004 * gauss(rng), -0.2 + 0.004 * gauss(rng),
                                         0.05 + 0.004 * gauss(rng), 11.2 * (1 + 0.003 * gauss(rng)),
                                         320 + 0.5 * gauss(rng), 240 + 0.5 * gauss(rng), 0.5 * gauss(rng));
            WriteFit(0, measured);
            SetRepeat(false);
            ASSERT_TRUE(pose_.Filter(frame));
            // The first 20 frames let the filter settle, leaving 70 to be measured.
            if (k < 20) continue;
            const TestPose filtered = PoseAt(Read(tables_.PoseCurrent()), PoseCol::kWidth, 0);
            rawError += std::pow(PlacementError(measured, still), 2);
            filteredError += std::pow(PlacementError(filtered, still), 2);
            ++counted;
        }
        // Both sums cover the same frames, so the count cancels and this is the ratio of the RMS
        // errors.
        ratio[run] = std::sqrt(filteredError / rawError);
        std::printf("pose jitter, Anti-Flicker %.0f: raw %.3f px, filtered %.3f px (ratio %.2f)\n", antiFlicker[run],
                    std::sqrt(rawError / counted), std::sqrt(filteredError / counted), ratio[run]);
    }
    EXPECT_LT(ratio[0], 0.9);
    EXPECT_LT(ratio[1], 0.6);
    // Stronger smoothing must be steadier, even when both runs meet their own limits.
    EXPECT_LT(ratio[1], ratio[0]);
}

}  // namespace
