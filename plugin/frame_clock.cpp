/*
 * Turns the host's clock or the monotonic clock into one usable time step per frame. Step
 * measures, corrects the unit, then applies the pause rules, and keeps both clocks' last readings
 * in the struct for the next call. It must run once per frame, since each call moves those
 * readings on.
 */
#include "plugin/frame_clock.h"

#include <algorithm>
#include <ctime>

int64_t MonotonicNs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

double FrameClock::Step(int64_t nowNs, bool& changed, double* rawStep) {
    double dt;
    // Needs two valid host times in a row that advance; a stopped or rewound host clock falls
    // through to the monotonic one.
    if (hostTime >= 0.0 && previousHostTime >= 0.0 && hostTime > previousHostTime) {
        dt = hostTime - previousHostTime;
        steps[stepCount % 5] = dt;
        stepCount += 1;
        const int k = static_cast<int>(std::min<int64_t>(stepCount, 5));
        double sorted[5];
        for (int i = 0; i < k; ++i) {  // insertion sort of at most five steps
            int j = i;
            for (; j > 0 && sorted[j - 1] > steps[i]; --j) sorted[j] = sorted[j - 1];
            // Sorting a copy keeps the ring intact. With steps 16, 17, 900, 16, 17 the median is
            // 17, so one long gap does not decide the unit, and 17 becomes 0.017 s.
            sorted[j] = steps[i];
        }
        // A host counting in milliseconds gives steps far above a second.
        if (sorted[k / 2] > 1.0) dt *= 0.001;
    } else if (haveClock) {
        dt = double(nowNs - previousClockNs) / 1e9;
    } else {
        dt = -1.0;
    }
    previousClockNs = nowNs;
    haveClock = true;
    previousHostTime = hostTime;
    if (rawStep != nullptr) *rawStep = dt;

    if (dt > 2.0) {
        restarts += 1;
        changed = true;
        dt = 0.0;
    } else if (dt <= 0.0) {
        if (changed) restarts += 1;
        dt = 0.0;
    } else if (dt <= 0.5) {
        smoothedFps = 0.9 * smoothedFps + 0.1 * std::min(std::max(1.0 / dt, 10.0), 240.0);
        if (changed) restarts += 1;
    } else {
        if (changed) restarts += 1;
        dt = 0.0;
    }
    accumulatedTime += dt;
    return dt;
}
