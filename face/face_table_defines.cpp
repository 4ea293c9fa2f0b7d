/*
 * Hands the table columns to the shaders as defines, taken from the layout constants so that both
 * sides move together. Columns without a line here, such as PoseCol::kRotVel, have no define.
 */
#include "face/face_table_defines.h"

#include "face/face_table_layout.h"

const ShaderSource& FaceTableDefines() {
    // Built on the first call and kept until exit, so the returned reference stays usable and
    // later calls cost nothing.
    static const ShaderSource block = [] {
        ShaderSource b;
        b.Define("TRACK_CROP", TrackCol::kCrop);
        b.Define("TRACK_FLAGS", TrackCol::kFlags);
        b.Define("FACE_NEXT_CROP", FaceCol::kNextCrop);
        b.Define("FACE_STATE", FaceCol::kState);
        b.Define("FACE_TILE", FaceCol::kTile);
        b.Define("FACE_EYES", FaceCol::kEyes);
        b.Define("FACE_MOTION", FaceCol::kMotion);
        b.Define("FACE_CHECKS", FaceCol::kChecks);
        b.Define("FACE_TRUST", FaceCol::kTrust);
        b.Define("FACE_PATTERN", FaceCol::kPattern);
        b.Define("POSE_RAW_DEPTH", PoseRawCol::kDepth);
        b.Define("POSE_ROW0", PoseCol::kRow0);
        b.Define("POSE_ROW1", PoseCol::kRow1);
        b.Define("POSE_ROW2", PoseCol::kRow2);
        b.Define("POSE_DEPTH_VEL", PoseCol::kDepthVel);
        b.Define("POSE_STATE", PoseCol::kState);
        return b;
    }();
    return block;
}
