// The counters and timings behind an instance's periodic status line: CPU time
// and passes of each frame call, GPU time per phase in one frame of 32, the
// host's real frame rate, and what sharing with other copies saved.
#pragma once
#include <cstdint>

#include "plugin/gpu_phase_timer.h"
#include "plugin/host_rate_meter.h"

enum class GpuPhase : int32_t { kFaceAi = 0, kAllSkin = 1, kFaceBeauty = 2, kOutput = 3 };

// The line is due after this much frame time, the first one sooner.
constexpr double kFirstStatusSeconds = 3.0;
constexpr double kStatusSeconds = 60.0;
constexpr int32_t kGpuTimingPeriod = 32;  // frames per GPU-timed frame

struct FrameStats {
    // Interval.
    int32_t linesWritten = 0;
    int32_t frames = 0;

    // Render thread.
    double sumMs = 0.0;
    double maxMs = 0.0;
    int32_t timedFrames = 0;
    int64_t sumPasses = 0;
    int32_t maxPasses = 0;

    // GPU.
    GpuPhaseTimer gpu[4];
    int64_t timingCounter = 0;
    bool timing = false;  // this frame samples GPU time

    HostRateMeter hostRate;

    // The tracker's counters at the last line.
    int64_t finderRunsSeen = 0, stillSkipsSeen = 0, repeatSkipsSeen = 0, steadySkipsSeen = 0;

    // Sharing.
    int32_t shownResultFrames = 0;
    int32_t resultTakenFrames = 0;
    int32_t faceAiUsedFrames = 0;

    bool CreateTimers();
    void ReleaseTimers();
    // A frame that got past the sharing decision: decides whether it samples GPU time.
    void StartTimedFrame(int32_t slot);
    void BeginPhase(GpuPhase phase) {
        if (timing) gpu[int32_t(phase)].Begin();
    }
    void EndPhase(GpuPhase phase) {
        if (timing) gpu[int32_t(phase)].End();
    }
    void EndFrame(double ms, int32_t passes);
    bool LineDue(double accumulatedSeconds) const {
        return accumulatedSeconds >= (linesWritten == 0 ? kFirstStatusSeconds : kStatusSeconds);
    }
};

// Times one call of the frame driver from construction to destruction.
class FrameTimer {
public:
    explicit FrameTimer(FrameStats& stats);
    ~FrameTimer();
    FrameTimer(const FrameTimer&) = delete;
    FrameTimer& operator=(const FrameTimer&) = delete;

private:
    FrameStats& stats_;
    int64_t startNs_;
    int32_t startPasses_;
};
