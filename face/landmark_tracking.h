// Landmark tracking of every face slot: the landmark pass smooths the 468
// landmarks in the canonical face frame, the face-state pass decides whether
// each face goes on, coasts on its predicted pose or ends, and moves the crop,
// the fade and the trust of the face table.
//
// Per frame on which the face passes run, after HeadPose::Filter:
//   Landmarks(frame) writes the current landmark set ("Lm", "LmD", "LmRaw",
//                    "LmC"; 468 x rows) from "MeshLm", "Track", "Speed",
//                    "PoseRaw", the current "Pose" (as "PoseF"), the previous
//                    landmark set and "Dup".
//   FaceState(frame) writes the current face table (14 x rows) from the
//                    host picture, "Track", "Speed", the landmark set just
//                    written, the previous face table, the current "Pose"
//                    and "Dup".
#pragma once
#include <cstdint>

#include "face/face_frame.h"
#include "gpu/shader_program.h"

// "DeadBand": 1, or 0 when the environment variable VLV_NODB is set (the
// crop then follows every measurement exactly).
float CropDeadBand();

class LandmarkTracking {
public:
    LandmarkTracking() = default;
    LandmarkTracking(const LandmarkTracking&) = delete;
    LandmarkTracking& operator=(const LandmarkTracking&) = delete;

    // Builds both programs on the current context; false leaves nothing built.
    bool Create();
    void Release();
    bool Ready() const { return landmarks_.Id() != 0 && faceState_.Id() != 0; }

    bool Landmarks(const FaceFrame& frame) const;
    bool FaceState(const FaceFrame& frame) const;

private:
    ShaderProgram landmarks_;
    ShaderProgram faceState_;
};
