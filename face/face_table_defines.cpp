#include "face/face_table_defines.h"

#include "face/face_table_layout.h"
#include "gpu/shader_defines.h"

const std::string& FaceTableDefines() {
    static const std::string block = [] {
        std::string b;
        AddDefine(&b, "TRACK_CROP", TrackCol::kCrop);
        AddDefine(&b, "TRACK_FLAGS", TrackCol::kFlags);
        AddDefine(&b, "FACE_NEXT_CROP", FaceCol::kNextCrop);
        AddDefine(&b, "FACE_STATE", FaceCol::kState);
        AddDefine(&b, "FACE_TILE", FaceCol::kTile);
        AddDefine(&b, "FACE_EYES", FaceCol::kEyes);
        AddDefine(&b, "FACE_MOTION", FaceCol::kMotion);
        AddDefine(&b, "FACE_CHECKS", FaceCol::kChecks);
        AddDefine(&b, "FACE_TRUST", FaceCol::kTrust);
        AddDefine(&b, "FACE_PATTERN", FaceCol::kPattern);
        AddDefine(&b, "POSE_RAW_DEPTH", PoseRawCol::kDepth);
        AddDefine(&b, "POSE_ROW0", PoseCol::kRow0);
        AddDefine(&b, "POSE_ROW1", PoseCol::kRow1);
        AddDefine(&b, "POSE_ROW2", PoseCol::kRow2);
        AddDefine(&b, "POSE_DEPTH_VEL", PoseCol::kDepthVel);
        AddDefine(&b, "POSE_STATE", PoseCol::kState);
        return b;
    }();
    return block;
}
