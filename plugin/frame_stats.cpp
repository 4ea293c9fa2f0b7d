/*
 * Adds up the cost of frame calls and picks the frames whose GPU time is sampled. FrameTimer
 * brackets a call and reports to EndFrame, which also ends open queries.
 */
#include "plugin/frame_stats.h"

#include <algorithm>

#include "gpu/pass_counter.h"
#include "plugin/frame_clock.h"

bool FrameStats::CreateTimers() {
    bool ok = true;
    // Create stands before ok so that a failed timer does not keep the later ones from being
    // created.
    for (GpuPhaseTimer& timer : gpu) ok = timer.Create() && ok;
    return ok;
}

void FrameStats::ReleaseTimers() {
    for (GpuPhaseTimer& timer : gpu) timer.Release();
    timing = false;
}

void FrameStats::StartTimedFrame(int32_t slot) {
    // The slot staggers the copies: slot 0 samples at counter 0, slot 3 at 29.
    timing = (timingCounter + slot) % kGpuTimingPeriod == 0;
    timingCounter += 1;
}

void FrameStats::EndFrame(double ms, int32_t passes) {
    passes = std::max(passes, 0);
    sumMs += ms;
    maxMs = std::max(maxMs, ms);
    sumPasses += passes;
    maxPasses = std::max(maxPasses, passes);
    timedFrames += 1;
    // A frame left early still closes the query it opened.
    for (GpuPhaseTimer& timer : gpu) timer.End();
    timing = false;
}

FrameTimer::FrameTimer(FrameStats& stats) : stats_(stats), startNs_(MonotonicNs()), startPasses_(PassCounter) {}

FrameTimer::~FrameTimer() { stats_.EndFrame(double(MonotonicNs() - startNs_) / 1e6, PassCounter - startPasses_); }
