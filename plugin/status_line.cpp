/*
 * Turns the figures of one interval into a single line of text. The GPU, render-thread and sharing
 * parts are first written into buffers of their own, then joined behind kStatusPrefix. snprintf
 * cuts a part that outgrows its buffer instead of writing past the end.
 */
#include "plugin/status_line.h"

#include <algorithm>
#include <cstdio>

#include "plugin/plugin_identity.h"

std::string FormatStatusLine(const StatusLineFigures& f) {
    char gpu[160];
    // Face AI and output must both have a sample, or no total is given. The other two stages may
    // lack one and then count as 0: figures of 2.0, -1, 1.5 and 0.5 give a total of 4.00 with all
    // skin 0.00.
    if (f.gpuMs[0] >= 0.0 && f.gpuMs[3] >= 0.0) {
        const double allSkin = std::max(0.0, f.gpuMs[1]);
        const double beauty = std::max(0.0, f.gpuMs[2]);
        std::snprintf(gpu, sizeof(gpu), "GPU %.2f ms/frame (face AI %.2f, all skin %.2f, face beauty %.2f, output %.2f)",
                      f.gpuMs[0] + allSkin + beauty + f.gpuMs[3], f.gpuMs[0], allSkin, beauty, f.gpuMs[3]);
    } else {
        std::snprintf(gpu, sizeof(gpu), "GPU time n/a");
    }
    // Being behind now outranks having been behind earlier in the interval.
    const char* behind = f.behind ? " (behind)" : (f.behindChanges > 0 ? " (was behind)" : "");
    char render[200];
    std::snprintf(render, sizeof(render),
                  "render thread %.2f ms/frame (max %.2f), passes %.1f/frame (max %d), host %.0f of %.0f fps%s",
                  f.msMean, f.msMax, f.passesMean, f.passesMax, f.hostRate, f.standardRate, behind);
    // At most one clause is written: showing another copy's result comes before using its face AI,
    // and that before lending a result. With none of them the text stays empty and the line has no
    // gap.
    char sharing[120] = "";
    if (f.shownResultFrames > 0)
        std::snprintf(sharing, sizeof(sharing),
                      ", same picture as another copy of the effect: its result shown %d of %d frames",
                      f.shownResultFrames, f.frames);
    else if (f.faceAiUsedFrames > 0)
        std::snprintf(sharing, sizeof(sharing),
                      ", same picture as another copy of the effect: its face AI used %d of %d frames",
                      f.faceAiUsedFrames, f.frames);
    else if (f.resultTakenFrames > 0)
        std::snprintf(sharing, sizeof(sharing), ", result shown by other copies of the effect %d of %d frames",
                      f.resultTakenFrames, f.frames);
    char line[900];
    std::snprintf(line, sizeof(line),
                  "%s%.0f fps, %dx%d, faces tracked %d of max %d, restarts %d, face finder %d of %d "
                  "frames, face AI skipped %d (still face %d, repeated camera pictures %d, steady motion %d), "
                  "effects with faces %d, all skin %s%s, %s, %s",
                  kStatusPrefix, f.fps, f.width, f.height, f.facesTracked, f.maxFaces, f.restarts, f.finderRuns, f.frames,
                  f.stillSkips + f.repeatSkips + f.steadySkips, f.stillSkips, f.repeatSkips, f.steadySkips,
                  f.effectsWithFaces, f.allSkin, sharing, render, gpu);
    return line;
}
