// A fresh run of MediaPipe's face mesh on one picture, on the CPU with the
// original .tflite graph (TfliteReference): the landmarks the model itself
// measures on that picture, to judge the landmarks the effect draws with.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "host/picture.h"
#include "tests/support/tflite_reference.h"

using MeshPoints = std::vector<std::array<float, 2>>;  // 468 points, picture pixels, y down

// The outer lip contour, in order around the mouth.
constexpr int kOuterLipContour[] = {61, 146, 91, 181, 84, 17, 314, 405, 321, 375,
                                    291, 409, 270, 269, 267, 0, 37, 39, 40, 185};

class ReferenceMesh {
public:
    // False with a message when the model is not in tools/cache.
    bool Load(std::string* error);
    // Crops the picture as the tracker does (the box of `start` aligned with
    // the eye line, 1.5 times its larger side), runs the mesh, and crops again
    // from its result, `runs` times in all. Answers the last run's landmarks;
    // face is the last run's face probability.
    MeshPoints Measure(const Picture& picture, const MeshPoints& start, int runs, float* face = nullptr);

private:
    TfliteReference mesh_;
};

// Eye distance (outer corners 33 and 263) in pixels.
float EyeDistance(const MeshPoints& points);
// Mean distance of the outer lip contour between two landmark sets, pixels.
float LipOffset(const MeshPoints& a, const MeshPoints& b);
// Mean distance of all landmarks, pixels.
float MeanOffset(const MeshPoints& a, const MeshPoints& b);
