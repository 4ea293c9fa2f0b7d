// Head pose of every tracked face: the similarity transform that maps the
// canonical face onto the measured landmarks (fit pass, with the face speed
// and presence), and a constant-velocity filter over the fits that steadies
// the pose and predicts it on frames without a measurement (filter pass).
//
// Per frame on which the face passes run, after the mesh network:
//   Fit(frame)    only when the mesh network ran; writes "PoseRaw"/"Speed"
//                 (tables.poseRaw, 4 x rows) from "MeshLm", "MeshFlag",
//                 "Track", "Canon", the previous "Lm" and face table.
//   Filter(frame) always; writes the current "Pose" copy (8 x rows) from
//                 "Track", "PoseRaw", the previous "Pose" copy and "Dup",
//                 with frame.hold / frame.holdMove.
#pragma once
#include <cstdint>

#include "face/face_frame.h"
#include "gpu/shader_program.h"

// Filter gains for a smoothing setting (0.25..1) and frame rate; the factors
// are set for 30 frames per second and rescaled to the actual rate.
struct PoseFilterGains {
    float a0 = 0.f;     // "A0": resting position gain
    float b0 = 0.f;     // "B0": resting velocity gain
    float damp = 0.f;   // "Damp": velocity decay per frame
    float adapt = 8.f;  // "Adapt": gain growth with the surprise of a measurement
};
PoseFilterGains PoseFilterGainsFor(float fps, float smoothing);

class HeadPose {
public:
    HeadPose() = default;
    HeadPose(const HeadPose&) = delete;
    HeadPose& operator=(const HeadPose&) = delete;

    // Builds both programs on the current context; false leaves nothing built.
    bool Create();
    void Release();
    bool Ready() const { return fit_.Id() != 0 && filter_.Id() != 0; }

    bool Fit(const FaceFrame& frame) const;
    bool Filter(const FaceFrame& frame) const;

private:
    ShaderProgram fit_;
    ShaderProgram filter_;
};
