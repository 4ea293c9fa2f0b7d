// The periodic status line: what the instance did since the last one.
#include "plugin/host_log.h"
#include "plugin/status_line.h"
#include "plugin/velvora.h"

// Gathers the interval's figures, writes them to the host's log and then starts the next interval.
// The early return skips the resets at the end, so the sums keep growing until a line is due.
void Velvora::MaybeWriteStatusLine(const FrameInput& input, const FaceTracker& used) {
    if (!stats_.LineDue(clock_.accumulatedTime)) return;
    FrameStats& s = stats_;
    // What this instance's own face AI did; the faces it shows may be another copy's.
    const FaceTrackerCounters& counters = tracker_.Counters();
    StatusLineFigures f;
    f.fps = clock_.smoothedFps;
    f.width = input.width;
    f.height = input.height;
    f.facesTracked = used.FaceCount();
    f.maxFaces = beauty_.Slots();
    f.restarts = clock_.restarts;
    // The tracker's counters are running totals that are not reset here, so the interval's share
    // is the distance from the value seen at the last line: 130 now and 100 then gives 30.
    f.finderRuns = int32_t(counters.finderRuns - s.finderRunsSeen);
    f.frames = s.frames;
    f.stillSkips = int32_t(counters.stillSkips - s.stillSkipsSeen);
    f.repeatSkips = int32_t(counters.repeatSkips - s.repeatSkipsSeen);
    f.steadySkips = int32_t(counters.steadySkips - s.steadySkipsSeen);
    f.effectsWithFaces = sharing_.State().activity;
    // The whole-body path reports a result once it has one.
    f.allSkin = !settings_.allSkin ? "off" : (body_.MaskValid() ? "on" : "starting");
    f.shownResultFrames = s.shownResultFrames;
    f.faceAiUsedFrames = s.faceAiUsedFrames;
    f.resultTakenFrames = s.resultTakenFrames;
    // Without a timed frame both means keep their default of 0 instead of dividing by zero.
    if (s.timedFrames > 0) {
        f.msMean = s.sumMs / s.timedFrames;
        f.passesMean = double(s.sumPasses) / s.timedFrames;
    }
    f.msMax = s.maxMs;
    f.passesMax = s.maxPasses;
    f.hostRate = s.hostRate.MeasuredRate();
    f.standardRate = s.hostRate.StandardRate();
    f.behind = s.hostRate.Behind();
    f.behindChanges = s.hostRate.BehindChanges();
    for (int32_t i = 0; i < 4; ++i) f.gpuMs[i] = s.gpu[i].TakeMean();
    WriteHostLog(FormatStatusLine(f).c_str());

    // Resets come after the figures were copied into f. A new per-interval sum needs its reset
    // here too, or it would carry over into the next line.
    s.sumMs = s.maxMs = 0.0;
    s.sumPasses = 0;
    s.maxPasses = 0;
    s.timedFrames = 0;
    clock_.accumulatedTime = 0.0;
    clock_.restarts = 0;
    s.frames = 0;
    s.shownResultFrames = s.resultTakenFrames = s.faceAiUsedFrames = 0;
    // These become the starting points of the next differences; moved above the subtractions, they
    // would make every count 0.
    s.finderRunsSeen = counters.finderRuns;
    s.stillSkipsSeen = counters.stillSkips;
    s.repeatSkipsSeen = counters.repeatSkips;
    s.steadySkipsSeen = counters.steadySkips;
    s.linesWritten += 1;
}
