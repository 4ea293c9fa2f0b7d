// The periodic status line an instance writes to the host's log.
#pragma once
#include <cstdint>
#include <string>

struct StatusLineFigures {
    double fps = 0.0;               // smoothed frame rate
    int32_t width = 0, height = 0;
    int32_t facesTracked = 0;
    int32_t maxFaces = 0;           // face-slot count
    int32_t restarts = 0;
    int32_t finderRuns = 0;
    int32_t frames = 0;             // frames of the interval
    int32_t stillSkips = 0, repeatSkips = 0, steadySkips = 0;
    int32_t effectsWithFaces = 0;
    const char* allSkin = "off";    // "off", "on" or "starting"
    int32_t shownResultFrames = 0, faceAiUsedFrames = 0, resultTakenFrames = 0;
    double msMean = 0.0, msMax = 0.0;
    double passesMean = 0.0;
    int32_t passesMax = 0;
    double hostRate = 0.0, standardRate = 0.0;
    bool behind = false;
    int32_t behindChanges = 0;
    double gpuMs[4] = {-1, -1, -1, -1};  // face AI, all skin, face beauty, output; -1 without a sample
};

std::string FormatStatusLine(const StatusLineFigures& figures);
