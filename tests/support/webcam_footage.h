// The real webcam clip that tools/fetch_footage.sh fetches (400 x 300, 25 fps,
// one man talking and moving), decoded, and the camera feeds the tracking
// tests and the benchmark build from it.
#pragma once
#include <string>
#include <vector>

#include "host/picture.h"

constexpr double kFootageFps = 25.0;

// The first `limit` frames; false with a message when the clip (or ffmpeg) is
// missing, which the tests turn into a skip.
bool LoadFootage(int limit, std::vector<Picture>* frames, std::string* error);

// A camera in low light: it delivers a new picture on irregular frames (about
// 12 of 25 a second), each the latest one the sensor took, and repeats the
// last one exactly in between, so every new picture jumps by the motion of
// the frames it skipped. Answers the source frame each of `shown` frames
// shows; speed source frames pass per shown frame (2: frames dropped, the
// motion twice as fast).
std::vector<int> WebcamFeed(int shown, int speed);
// Shown frame i is a new picture (its source differs from frame i - 1's).
bool NewPicture(const std::vector<int>& feed, size_t i);

// The picture moved by dx pixels to the right; what it uncovers is grey.
Picture Panned(const Picture& picture, int dx);
// A hand-like skin-coloured shape with a soft edge over the ellipse (cx, cy,
// rx, ry).
Picture WithOccluder(const Picture& picture, float cx, float cy, float rx, float ry);
// An all-black picture of the same size.
Picture Black(const Picture& picture);
