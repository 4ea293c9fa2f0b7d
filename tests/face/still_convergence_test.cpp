// Still pictures through the built plugin: a face on a picture that repeats
// exactly keeps being measured until its landmarks stop moving, and ends where
// the same face ends under live camera noise (where every frame is measured),
// then holds without running the mesh network.
#include <cmath>
#include <ostream>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "face/face_tracker.h"
#include "gpu/gl.h"
#include "host/frame_io.h"
#include "tests/support/effect_instance.h"
#include "tests/support/float_image.h"
#include "tests/support/reference_mesh.h"
#include "tests/support/tracked_effect.h"
#include "tests/support/webcam_footage.h"

namespace {

constexpr int kFrames = 90;       // three seconds at 30 fps
constexpr int kNoiseAverage = 20;  // noisy frames whose landmarks are averaged
// Tolerance between the still landmarks and those reached under noise, in eye
// distances (mean over the 468 landmarks); the noisy ones themselves lie
// 0.4 to 0.7 % from MediaPipe's settled mesh on these photos.
constexpr float kStillTolerance = 0.008f;

struct StillPhoto {
    const char* name;
    const char* file;  // in tests/data, or "" for a frame of the webcam clip
    int clipFrame;
};

void PrintTo(const StillPhoto& p, std::ostream* out) { *out << p.name; }

class StillConvergence : public PluginTest, public ::testing::WithParamInterface<StillPhoto> {
protected:
    void SetUp() override {
        PluginTest::SetUp();
        const StillPhoto& p = GetParam();
        if (*p.file != '\0') {
            ASSERT_TRUE(LoadImage(TestDataPath(p.file), photo_)) << p.file;
        } else {
            std::vector<Picture> clip;
            std::string error;
            if (!LoadFootage(p.clipFrame + 1, &clip, &error)) GTEST_SKIP() << error;
            const Picture& frame = clip.back();
            photo_.width = frame.width;
            photo_.height = frame.height;
            photo_.rgba.resize(frame.rgba.size());
            for (size_t i = 0; i < frame.rgba.size(); ++i) photo_.rgba[i] = frame.rgba[i] / 255.f;
        }
        ASSERT_TRUE(host_.Create(photo_.width, photo_.height, GL_RGBA8, false, 1));
    }
    void TearDown() override {
        host_.Release();
        PluginTest::TearDown();
    }

    // Frames of the picture through a new instance; noise > 0 adds fresh
    // camera grain to every frame. Answers slot 0's landmarks, averaged over
    // the last `average` frames.
    TrackedFace Run(float noise, int average, int64_t* lateMeshRuns) {
        FFInstanceID effect = Instantiate(photo_.width, photo_.height);
        std::mt19937 random(7);
        TrackedFace sum;
        int64_t meshRuns = 0;
        for (int i = 0; i < kFrames; ++i) {
            const FloatImage picture = noise > 0.f ? WithNoise(photo_, random, noise) : photo_;
            const GLuint input = UploadImage(picture);
            const FFGLTextureStruct texture{FFUInt32(picture.width), FFUInt32(picture.height), FFUInt32(picture.width),
                                            FFUInt32(picture.height), input};
            glBindFramebuffer(GL_FRAMEBUFFER, host_.framebuffer);
            glViewport(0, 0, picture.width, picture.height);
            plugin_.SetTime(effect, i / 30.0);
            EXPECT_EQ(plugin_.Process(effect, &texture, host_.framebuffer), FF_SUCCESS);
            glDeleteTextures(1, &input);
            if (i == kFrames - 30) meshRuns = EffectTracker(effect).Counters().meshRuns;
            if (i < kFrames - average) continue;
            const TrackedFace face = ReadFace(effect, 0);
            EXPECT_TRUE(face.active) << "frame " << i;
            if (sum.points.empty()) sum = face, sum.eyeDistance = 0.f;
            else
                for (size_t k = 0; k < face.points.size(); ++k)
                    sum.points[k][0] += face.points[k][0], sum.points[k][1] += face.points[k][1];
            sum.eyeDistance += face.eyeDistance;
        }
        for (auto& p : sum.points) p[0] /= float(average), p[1] /= float(average);
        sum.eyeDistance /= float(average);
        if (lateMeshRuns != nullptr) *lateMeshRuns = EffectTracker(effect).Counters().meshRuns - meshRuns;
        Deinstantiate(effect);
        return sum;
    }

    FloatImage photo_;
    RenderTarget host_;
};

// The still's landmarks against those reached under noise, both against
// MediaPipe's own mesh settled on the clean picture (printed); and on the last
// second of the still the mesh network no longer runs.
TEST_P(StillConvergence, StillLandmarksEndAsExactAsUnderCameraNoise) {
    int64_t lateRuns = 0;
    const TrackedFace still = Run(0.f, 1, &lateRuns);
    const TrackedFace noisy = Run(2.f / 255.f, kNoiseAverage, nullptr);
    ASSERT_FALSE(still.points.empty());
    ASSERT_FALSE(noisy.points.empty());
    const float eye = noisy.eyeDistance;
    const float apart = MeanOffset(still.points, noisy.points) / eye;

    ReferenceMesh reference;
    std::string error;
    float stillToMesh = -1.f, noisyToMesh = -1.f;
    if (reference.Load(&error)) {
        Picture clean;
        clean.Resize(photo_.width, photo_.height);
        for (size_t i = 0; i < clean.rgba.size(); ++i) clean.rgba[i] = uint8_t(std::lround(photo_.rgba[i] * 255.f));
        const MeshPoints settled = reference.Measure(clean, noisy.points, 4);
        stillToMesh = MeanOffset(still.points, settled) / eye;
        noisyToMesh = MeanOffset(noisy.points, settled) / eye;
    }
    std::printf("%s: still against noisy %.2f %% of the eye distance (%.1f px); against MediaPipe's settled mesh: "
                "still %.2f %%, noisy %.2f %%; mesh runs in the still's last second: %lld\n",
                GetParam().name, 100 * apart, eye, 100 * stillToMesh, 100 * noisyToMesh, (long long)lateRuns);
    EXPECT_LT(apart, kStillTolerance);
    // No further from MediaPipe's own settled mesh than under noise.
    if (stillToMesh >= 0.f) {
        EXPECT_LT(stillToMesh, noisyToMesh + 0.002f);
    }
    EXPECT_EQ(lateRuns, 0) << "the still picture never settled";
}

INSTANTIATE_TEST_SUITE_P(Photos, StillConvergence,
                         ::testing::Values(StillPhoto{"astronaut", "astronaut.png", 0},
                                           StillPhoto{"grace_hopper", "grace_hopper.png", 0},
                                           StillPhoto{"cameraman", "face_turned_cameraman.png", 0},
                                           StillPhoto{"webcam_talking", "", 150},
                                           StillPhoto{"webcam_mouth_open", "", 450},
                                           StillPhoto{"webcam_turned", "", 600}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
