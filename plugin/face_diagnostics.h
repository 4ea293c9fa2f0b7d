// The one view of an effect instance that diagnostics get (`velvora faces`):
// the GL names of its current face tables, on the instance's context. What the
// rows and columns hold is face/face_table_layout.h.
#pragma once
#include <cstdint>

struct FaceTableTextures {
    uint32_t face = 0;       // "FaceT": FaceCol::kWidth x kFaceSlots
    uint32_t pose = 0;       // "Pose": PoseCol::kWidth x kFaceSlots
    uint32_t landmarks = 0;  // "Lm": kLandmarkCount x kFaceSlots
};

// For an instance handle that the plugMain linked into this program gave out;
// all names 0 for anything else.
FaceTableTextures InstanceFaceTables(void* instance);
