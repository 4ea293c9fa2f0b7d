// The one diagnostic view of an effect instance (`velvora faces`): the face
// records its tracker holds after the last frame, in picture pixels (x right,
// y down). A host asks for them through plugMain like for everything else,
// with the code kFaceRecordsCode, the instance, and a FaceRecords to fill;
// this header is all it needs to see of the effect.
#pragma once
#include <cstdint>

// Outside the FFGL function codes. Answers FF_SUCCESS, or FF_FAIL for a
// record whose size does not match or an instance without face tables.
constexpr uint32_t kFaceRecordsCode = 0x564C4601;  // "VLF" 1

constexpr int32_t kFaceRecordSlots = 8;
constexpr int32_t kFaceRecordLandmarks = 468;

struct FaceRecord {
    int32_t active = 0;       // tracked this frame
    int32_t ended = 0;        // not tracked, and ended this frame
    float presence = 0.f;
    float age = 0.f;          // tracked: frames; ended: the detail of the ending
    float endReason = 0.f;    // ended: why (the tracker's reason code)
    int32_t fresh = 0;        // tracked: found this frame
    float trust = 0.f;
    float opacity = 0.f;
    float speed = 0.f;        // eye distances a frame
    float weakCount = 0.f;    // measurements in a row that failed the checks
    float eyes[4] = {};       // centre x, y, eye distance, angle
    float tile[4] = {};       // square holding the face: centre x, y, side, angle
    float crop[4] = {};       // the next measured frame's crop, likewise
    int32_t poseValid = 0;
    float rotation[3][3] = {};
    float scale = 0.f;
    float translation[3] = {};
    float landmarks[kFaceRecordLandmarks][4] = {};  // x, y, z; the fourth 1 where known
};

struct FaceRecords {
    uint32_t size = sizeof(FaceRecords);  // checked by the effect: both sides share this layout
    FaceRecord slots[kFaceRecordSlots];
};
