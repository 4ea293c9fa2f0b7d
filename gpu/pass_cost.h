// What the passes of a stretch of frames cost in figures that hold on any
// GPU: passes drawn, fragment-shader invocations and the bytes of texture
// memory the passes write. Off unless a benchmark turns it on; while off, the
// pass helpers pay one test of a flag per pass.
//
// With the tally on, every pass closes the record of the one before it:
// fragments come from a GL_FRAGMENT_SHADER_INVOCATIONS query around each pass
// where the context has one (read back at once, so timings taken with the
// tally on mean nothing), otherwise from the viewport's area; bytes are
// fragments times the bytes per texel of every colour attachment the pass
// draws to (a fragment that discards is counted as written). Clears are
// counted apart: how many framebuffers were cleared and the bytes a clear
// writes (every texel of the cleared attachments, whatever the viewport).
#pragma once
#include <cstdint>

struct PassCostTally {
    int64_t passes = 0;
    int64_t fragments = 0;
    int64_t bytes = 0;
    int64_t clears = 0;
    int64_t clearBytes = 0;
};

// Turning the tally on starts from zero; turning it off closes the last pass.
void PassCostEnable(bool on);
bool PassCostOn();
// Whether the tally, when last on, counted fragments by pipeline statistics
// (else by viewports).
bool PassCostCountsInvocations();
// Called by every pass once its framebuffer and viewport are set.
void PassCostMark();
// Called by a copy of width x height texels into the bound draw framebuffer:
// one pass, its bytes, no fragments of ours.
void PassCostCopy(int32_t width, int32_t height);
// Called after every colour attachment of the bound draw framebuffer was
// cleared (within the scissor box when the scissor test is on); depthBytes
// per texel for a depth attachment cleared with them.
void PassCostClear(int32_t depthBytes = 0);
// Called after the depth attachment alone was cleared, in the same clear as
// the colour attachments a PassCostClear() already counted.
void PassCostClearDepth(int32_t depthBytes);
// Closes the pass in progress and answers the figures so far.
PassCostTally PassCostRead();
