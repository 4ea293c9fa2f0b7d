// Picture change detection on the GPU, through the face tracker: the repeat
// flag and its history, and the face AI skipping its networks on repeated
// and still pictures.
#include <gtest/gtest.h>

#include "tests/face/face_fixture.h"

namespace {

class PictureChangeTest : public GlTest {};

// The "Hist" texel after the tracker's frame: (repeat, high, low, count).
std::vector<float> HistTexel(const FaceTracker& tracker) { return ReadTextureRGBA(tracker.HistTexture(), 1, 1); }

// The pixel under grid sample (gx, gy) of a width x height picture.
uint8_t* GridPixel(Picture& picture, int gx, int gy) {
    const int x = int((gx + 0.5f) / 64.f * picture.width), y = int((gy + 0.5f) / 36.f * picture.height);
    return picture.Row(y) + 4 * x;
}

}  // namespace

TEST_F(PictureChangeTest, RepeatFlagOnTheSparseGrid) {
    const Picture base = Resampled(LoadTestPicture("coffee.png"), 320, 180);
    struct Case {
        const char* what;
        void (*change)(Picture&);
        float repeat;
    };
    const Case cases[] = {
        {"the same picture again", [](Picture&) {}, 1.f},
        {"one grid sample changed by 1/255",
         [](Picture& p) {
             uint8_t* t = GridPixel(p, 40, 20);
             t[1] = t[1] > 0 ? t[1] - 1 : 1;
         },
         0.f},
        {"a pixel between grid samples changed a lot",
         [](Picture& p) {
             uint8_t* t = GridPixel(p, 40, 20) + 4 * 2;
             t[0] = 255 - t[0];
         },
         1.f},
    };
    for (const Case& c : cases) {
        FaceRig rig;
        ASSERT_TRUE(rig.Start());
        rig.Run(base);
        EXPECT_EQ(HistTexel(rig.tracker)[0], 0.f) << "the first picture repeats nothing";
        Picture next = base;
        c.change(next);
        rig.Run(next);
        EXPECT_EQ(HistTexel(rig.tracker)[0], c.repeat) << c.what;
    }
}

TEST_F(PictureChangeTest, HistoryKeepsTheLast44Flags) {
    FaceRig rig;
    ASSERT_TRUE(rig.Start());
    const Picture a = Resampled(LoadTestPicture("coffee.png"), 128, 72);
    const Picture b = Nudged(a, 1);
    // New, repeat, new, repeat, ...: the register holds ...0101 newest first.
    for (int i = 0; i < 60; ++i) {
        rig.Run(i % 4 < 2 ? a : b);
        const std::vector<float> hist = HistTexel(rig.tracker);
        ASSERT_LE(hist[3], 44.f) << "frame " << i;
        ASSERT_EQ(hist[3], float(std::min(i + 1, 44))) << "frame " << i;
    }
    const std::vector<float> hist = HistTexel(rig.tracker);
    const uint64_t bits = (uint64_t(hist[1]) << 22) | uint64_t(hist[2]);
    EXPECT_EQ(bits, 0x55555555555ull) << "60 frames alternate, the oldest dropped";
}

TEST_F(PictureChangeTest, RepeatedAndStillFacesStopRunningTheNetworks) {
    const Picture face = LoadTestPicture("astronaut_face_192.png");
    // Each camera picture twice: once learnt, every second frame holds the networks.
    {
        FaceRig rig;
        ASSERT_TRUE(rig.Start());
        for (int i = 0; i < 30; ++i) rig.Run(Nudged(face, i / 2));
        const FaceTrackerCounters before = rig.tracker.Counters();
        for (int i = 30; i < 50; ++i) rig.Run(Nudged(face, i / 2));
        const FaceTrackerCounters after = rig.tracker.Counters();
        EXPECT_EQ(rig.tracker.FaceCount(), 1);
        EXPECT_EQ(after.repeatSkips - before.repeatSkips, 10) << "every repeated picture skipped";
        EXPECT_EQ(after.meshRuns - before.meshRuns, 10) << "every new picture measured";
    }
    // A picture that never changes: once its history is all repeats, no network runs.
    {
        FaceRig rig;
        ASSERT_TRUE(rig.Start());
        for (int i = 0; i < 50; ++i) rig.Run(face);
        const FaceTrackerCounters before = rig.tracker.Counters();
        for (int i = 0; i < 10; ++i) rig.Run(face);
        const FaceTrackerCounters after = rig.tracker.Counters();
        EXPECT_EQ(rig.tracker.FaceCount(), 1);
        EXPECT_EQ(after.meshRuns, before.meshRuns);
        EXPECT_EQ(after.detectorRuns, before.detectorRuns);
        EXPECT_EQ(after.repeatSkips - before.repeatSkips, 10);
    }
}
