// The time step: host seconds or milliseconds, clock fallback, pauses.
#include <gtest/gtest.h>

#include "plugin/frame_clock.h"

namespace {

// Runs frames at a steady host rate and returns the clock afterwards.
FrameClock RunHost(double stepPerFrame, int frames) {
    FrameClock clock;
    for (int i = 0; i < frames; ++i) {
        clock.hostTime = 1000.0 + i * stepPerFrame;
        bool changed = i == 0;
        clock.Step(0, changed);
    }
    return clock;
}

TEST(FrameClock, MillisecondHostsGiveTheSameFrameRateAsSecondHosts) {
    const FrameClock seconds = RunHost(1.0 / 50.0, 120);
    const FrameClock millis = RunHost(1000.0 / 50.0, 120);
    EXPECT_NEAR(seconds.smoothedFps, 50.0, 0.5);
    EXPECT_NEAR(millis.smoothedFps, seconds.smoothedFps, 0.5);
}

TEST(FrameClock, PausesRestartAndLongStepsAddNoTime) {
    struct Case {
        double step;
        bool restart;
        double added;
    };
    const Case cases[] = {
        {0.04, false, 0.04},
        {1.0, false, 0.0},   // between 0.5 and 2 seconds: no time, no restart
        {2.5, true, 0.0},    // a pause
    };
    for (const Case& c : cases) {
        // A steady history first: the step median tells seconds from milliseconds.
        FrameClock clock = RunHost(0.04, 10);
        const double start = clock.hostTime;
        bool changed = false;
        const double before = clock.accumulatedTime;
        const int restarts = clock.restarts;
        clock.hostTime = start + c.step;
        changed = false;
        clock.Step(0, changed);
        EXPECT_EQ(changed, c.restart) << c.step;
        EXPECT_EQ(clock.restarts - restarts, c.restart ? 1 : 0) << c.step;
        EXPECT_NEAR(clock.accumulatedTime - before, c.added, 1e-9) << c.step;
    }
}

TEST(FrameClock, WithoutHostTimeTheMonotonicClockCounts) {
    FrameClock clock;
    bool changed = true;
    double raw = 0;
    EXPECT_EQ(clock.Step(1000000000, changed, &raw), 0.0);
    EXPECT_LT(raw, 0.0);  // the first frame measures nothing
    EXPECT_EQ(clock.restarts, 1);
    changed = false;
    EXPECT_NEAR(clock.Step(1000000000 + 20000000, changed), 0.02, 1e-9);
    // A host time that does not advance falls back to the clock too.
    clock.hostTime = 5.0;
    clock.Step(1000000000 + 40000000, changed);
    clock.hostTime = 5.0;
    EXPECT_NEAR(clock.Step(1000000000 + 60000000, changed), 0.02, 1e-9);
}

}  // namespace
