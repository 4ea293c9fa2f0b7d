// What the per-slot face passes of one frame work with: the picture, the
// tables (already flipped: the current copies are written this frame, the
// previous copies hold the last frame), the mesh outputs and the settings.
//
// The head-pose passes (fit, filter) and the landmark passes (landmark,
// face state) plug into the tracker through this record:
//   class HeadPose         { bool Create(); void Release();
//                            void Fit(const FaceFrame&); void Filter(const FaceFrame&); };
//   class LandmarkTracking { bool Create(); void Release();
//                            void Landmarks(const FaceFrame&); void FaceState(const FaceFrame&); };
// The tracker calls, per frame on which the face passes run: Fit (only when the
// mesh network was issued; it runs under the measure gate with the mesh),
// Filter, Landmarks, FaceState, each over frame.rows rows.
// Their fragment shaders start with FacePicturePrelude();
// passes that read the mesh add glsl::face_mesh_decode ("MeshLm" unit 1,
// "MeshFlag" unit 2, "Track" unit 3); the vertex shader is ScreenQuadVertexSource().
#pragma once
#include <cstdint>


#include "face/canonical_face.h"
#include "face/face_tables.h"
#include "gpu/screen_quad.h"
#include "gpu/shader_source.h"

struct FaceFrame {
    uint32_t host = 0;          // host picture texture ("Host", unit 0)
    float maxUV[2] = {1.f, 1.f};
    float imgSize[2] = {0.f, 0.f};  // W, H
    int32_t rows = 1;           // slots processed this frame (viewport height)
    const FaceTables* tables = nullptr;
    uint32_t meshLm = 0;        // "MeshLm"
    uint32_t meshFlag = 0;      // "MeshFlag"
    uint32_t canon = 0;         // "Canon"
    uint32_t dup = 0;           // current "Hist" texel, bound as "Dup" (x = picture repeats)
    bool hold = false;          // "Hold": the mesh network did not run this frame
    bool holdMove = false;      // "HoldMove": held faces move on with their predicted pose
    bool stillGate = false;     // "StillGate": the faces were still; the gate measured only changed looks
    uint32_t gate = 0;          // "Gate": the measure gate's texel (x 1: the mesh ran)
    float fps = 60.f;           // "Fps"
    float smoothing = 0.25f;    // "Smoothing"
    float deadBand = 1.f;       // "DeadBand": 0 when VLV_NODB is set
    float presenceThr = 0.5f;   // "PresenceThr"
    float jumpThr = 0.35f;      // "JumpThr"
    const CanonicalFace* canonical = nullptr;  // "CanonMean", "CanonVar", "CanonEye", ...
    const ScreenQuad* quad = nullptr;          // the tracker's screen quad
};

// The start of every face-AI fragment stage: the face tables' defines, the
// picture prelude, the host picture sampling and the square crop samplers.
ShaderSource FacePicturePrelude();
