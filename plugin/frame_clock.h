// The time step of each frame: from the host's clock (seconds or
// milliseconds, told apart by the median of recent steps), else from the
// monotonic clock; pauses restart the temporal state.
#pragma once
#include <cstdint>

struct FrameClock {
    double hostTime = -1.0;
    double previousHostTime = -1.0;
    double steps[5] = {0, 0, 0, 0, 0};
    int64_t stepCount = 0;
    int64_t previousClockNs = 0;
    bool haveClock = false;
    double smoothedFps = 60.0;
    double accumulatedTime = 0.0;  // seconds since the last status line
    int32_t restarts = 0;          // counted since the last status line

    // Returns dt in seconds (0 when nothing sensible was measured) and sets
    // changed on a pause above 2 seconds. rawStep receives the measured step
    // before the pause rules (negative on the first frame).
    double Step(int64_t nowNs, bool& changed, double* rawStep = nullptr);
};

int64_t MonotonicNs();
