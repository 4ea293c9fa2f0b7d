// The per-face tables of the face AI: small RGBA32F textures whose rows are
// face slots (always 8 rows, whatever the face limit) and whose columns hold
// the values named below. Every reader uses exact texel fetches at (column, slot).
//
// Coordinates: picture pixels, origin top-left, x right, y down. A square region
// is (cx, cy, side, angle); local (u, v) in 0..1 lies at
// centre + Rot(angle) * ((u, v) - 0.5) * side.
#pragma once
#include <cstdint>

// A row index 0..7 that means the same face in every table while it is tracked.
using FaceSlot = int32_t;

constexpr int32_t kFaceSlots = 8;
constexpr int32_t kMaxFaces = 8;
constexpr int32_t kLandmarkCount = 468;

// "Track" (2 x 8): the slots after this frame's selection.
namespace TrackCol {
constexpr int32_t kCrop = 0;   // crop for this frame's mesh run (cx, cy, side, angle)
constexpr int32_t kFlags = 1;  // (active, new, age, 0)
constexpr int32_t kWidth = 2;
}  // namespace TrackCol

// Face table "FaceT" (14 x 8): the state of each slot after this frame.
namespace FaceCol {
constexpr int32_t kNextCrop = 0;  // (cx, cy, side, angle) for the next measured frame
constexpr int32_t kState = 1;     // tracked: (1, presence, age, new); ended: (0, presence, detail, reason)
constexpr int32_t kTile = 2;      // (cx, cy, side, angle) square holding the whole face
constexpr int32_t kEyes = 3;      // (cx, cy, eye distance, angle)
constexpr int32_t kMotion = 4;    // (speed, opacity, box cx, box cy)
constexpr int32_t kChecks = 5;    // (repeat, innovation, correlation, weak count)
constexpr int32_t kTrust = 6;     // (trust, head turn, inside share, trust target)
constexpr int32_t kZero = 7;      // always zero
constexpr int32_t kPattern = 8;   // 8..13: 24 appearance values, 4 per texel
constexpr int32_t kPatternTexels = 6;
constexpr int32_t kWidth = 14;
}  // namespace FaceCol

// End reasons in face table column 1, w, of a slot that ended this frame.
enum class FaceEndReason : int32_t {
    kNone = 0,
    kNewWeak = 1,        // a new face already weak
    kNotOnBefore = 2,    // the slot was not on before
    kCut = 3,            // the appearance pattern broke; detail = 100 * correlation + head turn
    kFadedOut = 4,
    kNoPose = 5,
    kTooManyWeak = 6,    // more than 12 weak frames
    kLeftPicture = 7,
    kFadedWhileWeak = 8,
};

// Landmark set (468 x 8, four attachments of one target); texel (i, b) is landmark i of slot b.
namespace LmAttachment {
constexpr int32_t kLm = 0;     // "Lm": smoothed (x, y, z, valid) in picture pixels
constexpr int32_t kLmD = 1;    // "LmD": (dx, dy, dz, 0) canonical-frame shape change per frame
constexpr int32_t kLmRaw = 2;  // "LmRaw": (x, y, z, 1) as measured or carried
constexpr int32_t kLmC = 3;    // "LmC": smoothed (x, y, z, valid) in the canonical frame, cm
constexpr int32_t kCount = 4;
}  // namespace LmAttachment

// "PoseRaw" (attachment 0) and "Speed" (attachment 1) share one 4 x 8 target.
namespace PoseRawCol {
constexpr int32_t kRow0 = 0;  // (r0, s)
constexpr int32_t kRow1 = 1;  // (r1, Tx)
constexpr int32_t kRow2 = 2;  // (r2, Ty)
constexpr int32_t kDepth = 3; // (Tz, valid, 0, 0)
constexpr int32_t kWidth = 4;
constexpr int32_t kSpeedAttachment = 1;  // column 0: (speed, presence, 0, 1)
}  // namespace PoseRawCol

// "Pose" (8 x 8): the filtered head pose and its motion.
namespace PoseCol {
constexpr int32_t kRow0 = 0;        // (r0, s)
constexpr int32_t kRow1 = 1;        // (r1, Tx)
constexpr int32_t kRow2 = 2;        // (r2, Ty)
constexpr int32_t kDepthVel = 3;    // (Tz, vTx, vTy, vTz)
constexpr int32_t kRotVel = 4;      // (wx, wy, wz, vs)
constexpr int32_t kState = 5;       // (log-scale, valid, skipped, innovation)
constexpr int32_t kAvgMove = 6;     // (avg translation step xyz, avg log-scale step)
constexpr int32_t kAvgRot = 7;      // (avg rotation step xyz, valid)
constexpr int32_t kWidth = 8;
}  // namespace PoseCol

// The 21 stable points that measure face speed, in order.
constexpr int32_t kStablePointCount = 21;
constexpr int32_t kStablePoints[kStablePointCount] = {33, 133, 263, 362, 168, 6, 197, 195, 5, 4, 1,
                                                      10, 151, 9, 152, 234, 454, 127, 356, 58, 288};
// The 24 appearance-pattern points; pattern value k belongs to the k-th point.
constexpr int32_t kPatternPointCount = 24;
constexpr int32_t kPatternPoints[kPatternPointCount] = {33, 133, 263, 362, 159, 145, 386, 374,
                                                        105, 334, 66, 296, 70, 300, 1, 168,
                                                        6, 98, 327, 61, 291, 0, 205, 425};
