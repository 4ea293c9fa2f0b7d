/*
 * Allocates, frees and zeroes the render targets that carry the per-face state from frame to
 * frame, one row per face slot. Create is all or nothing: it frees any earlier set first, and one
 * failed target frees those already made.
 */
#include "face/face_tables.h"

#include "gpu/gl.h"

bool FaceTables::Create() {
    Release();
    bool ok = track.Create(TrackCol::kWidth, kFaceSlots, GL_RGBA32F, false, 1) &&
              poseRaw.Create(PoseRawCol::kWidth, kFaceSlots, GL_RGBA32F, false, 2);
    for (int i = 0; i < 2 && ok; ++i) {
        ok = pose[i].Create(PoseCol::kWidth, kFaceSlots, GL_RGBA32F, false, 1) &&
             face[i].Create(FaceCol::kWidth, kFaceSlots, GL_RGBA32F, false, 1) &&
             landmarks[i].Create(kLandmarkCount, kFaceSlots, GL_RGBA32F, false, LmAttachment::kCount);
    }
    if (!ok) Release();
    return ok;
}

void FaceTables::Release() {
    track.Release();
    poseRaw.Release();
    for (int i = 0; i < 2; ++i) {
        pose[i].Release();
        face[i].Release();
        landmarks[i].Release();
    }
    // Create passes through here as well, so a fresh set starts at copy 0.
    current = 0;
}

void FaceTables::ClearStateCopies() {
    for (int i = 0; i < 2; ++i) {
        face[i].Clear();
        landmarks[i].Clear();
        pose[i].Clear();
    }
}

