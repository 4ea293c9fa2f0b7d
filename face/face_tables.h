// The per-face tables of the face AI as render targets; their layout (rows,
// columns, what each holds) is face/face_table_layout.h.
#pragma once
#include <cstdint>

#include "face/face_table_layout.h"
#include "gpu/render_target.h"

// The tables that exist per tracker. The face table, the landmark set and the
// pose table come in two copies: the copy written this frame becomes current,
// the other holds the previous frame. Track, PoseRaw/Speed exist once and keep
// their values on frames whose passes do not run.
struct FaceTables {
    RenderTarget track;          // 2 x 8
    RenderTarget poseRaw;        // 4 x 8, attachments "PoseRaw" and "Speed"
    RenderTarget pose[2];        // 8 x 8
    RenderTarget face[2];        // 14 x 8
    RenderTarget landmarks[2];   // 468 x 8, four attachments
    int32_t current = 0;         // index of the current copy

    bool Create();
    void Release();
    bool Exists() const { return track.Exists(); }
    // Zeroes every attachment of both copies of the face, landmark and pose tables.
    void ClearStateCopies();
    // The copy about to be written becomes current.
    void Flip() { current ^= 1; }

    const RenderTarget& FaceCurrent() const { return face[current]; }
    const RenderTarget& FacePrevious() const { return face[current ^ 1]; }
    const RenderTarget& LandmarksCurrent() const { return landmarks[current]; }
    const RenderTarget& LandmarksPrevious() const { return landmarks[current ^ 1]; }
    const RenderTarget& PoseCurrent() const { return pose[current]; }
    const RenderTarget& PosePrevious() const { return pose[current ^ 1]; }
};

