// A still picture runs through the effect as a camera showing it would: this
// many frames at this rate, so that faces are found (a frame after they are
// shown), fade in and settle before the last frame is kept.
#pragma once

constexpr int kStillFrames = 30;
constexpr double kStillFps = 30.0;
