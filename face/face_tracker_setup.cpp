/*
 * Builds and frees what the tracker holds on the GPU. Create makes the programs, targets, tables
 * and read-back buffers but not the networks, whose size depends on the face limit and tile count;
 * EnsureNetworks makes those on demand from Run or Adopt and rebuilds them when a size changes.
 * Release undoes everything, also after a Create that stopped halfway, and resets the driver
 * state.
 */
#include <cstdlib>

#include "face/face_tracker.h"
#include "glsl_sources.h"
#include "gpu/gl.h"
#include "gpu/scoped_keep.h"
#include "net/model_data.h"

namespace {
// Must equal sizeof(FaceReadback): 8 slots of 5 columns at 16 bytes are 640, plus 16 for the hist
// texel.
constexpr int32_t kFaceReadbackBytes = 656;
constexpr int32_t kProbeReadbackBytes = 16;

uint32_t MakeReadBuffer(int32_t bytes) {
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    if (buffer == 0) return 0;
    // While a pack buffer is bound, glReadPixels takes its pointer as an offset into that buffer,
    // so the earlier binding has to come back.
    const ScopedKeep keep(kKeepPackBuffer);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, buffer);
    glBufferData(GL_PIXEL_PACK_BUFFER, bytes, nullptr, GL_STREAM_READ);
    return buffer;
}
}  // namespace

bool FaceTracker::Create() {
    Release();
    const ShaderSource vertex = ScreenQuadVertexSource();
    // The chain stops at the first failure, and each later step is skipped once ok is false.
    bool ok = cellsProgram_.Create(vertex, FacePicturePrelude() + ShaderSource({glsl::face_content_cells})) &&
              contentProgram_.Create(vertex, FacePicturePrelude() + ShaderSource({glsl::face_content_box})) &&
              tilesProgram_.Create(vertex, FacePicturePrelude() + ShaderSource({glsl::face_tile_layout, glsl::face_detector_tiles})) &&
              decodeProgram_.Create(vertex, FacePicturePrelude() + ShaderSource({glsl::face_tile_layout, glsl::face_detector_decode})) &&
              groupProgram_.Create(vertex, FacePicturePrelude() + ShaderSource({glsl::face_detector_group})) &&
              suppressionProgram_.Create(
                  vertex, FacePicturePrelude() + ShaderSource({glsl::face_square_overlap, glsl::face_detector_suppression})) &&
              selectionProgram_.Create(vertex,
                                      FacePicturePrelude() + ShaderSource({glsl::face_square_overlap, glsl::face_face_selection})) &&
              cropProgram_.Create(vertex, FacePicturePrelude() + ShaderSource({glsl::face_face_crop}));
    ok = ok && landmarkTracking_.Create();
    ok = ok && headPose_.Create();
    ok = ok && gate_.Create();
    ok = ok && quad_.Create();
    ok = ok && cells_.Create(32, 32, GL_RGBA32F, false, 1) && content_.Create(1, 1, GL_RGBA32F, false, 1) &&
         candidates_.Create(8, 1, GL_RGBA32F, false, 2) && tables_.Create() && change_.Create();
    if (ok) {
        canon_ = AcquireCanonTexture();
        ok = canon_ != 0;
    }
    if (ok) {
        faceBuffer_ = MakeReadBuffer(kFaceReadbackBytes);
        probeBuffer_ = MakeReadBuffer(kProbeReadbackBytes);
        ok = faceBuffer_ != 0 && probeBuffer_ != 0;
    }
    if (!ok) {
        Release();
        return false;
    }
    ready_ = true;
    return true;
}

void FaceTracker::ReleaseDetector() {
    // A probe's first half lives in the detector's layers, so it cannot go on once they are freed.
    DropProbe();
    detector_.Release();
    decoded_.Release();
    groups_.Release();
    detectorRows_ = 0;
}

void FaceTracker::ReleaseMesh() {
    mesh_.Release();
    // The gate is a texture owned by tables_, so the reference is cleared here and set again after
    // the next Create.
    mesh_.SetGate(0);
    meshRows_ = 0;
    meshIdleFrames_ = 0;
}

void FaceTracker::ReleaseNetworks() {
    ReleaseDetector();
    ReleaseMesh();
}

void FaceTracker::Release() {
    ReleaseNetworks();
    DropFaceReadback();
    cells_.Release();
    content_.Release();
    candidates_.Release();
    tables_.Release();
    change_.Release();
    cellsProgram_.Release();
    contentProgram_.Release();
    tilesProgram_.Release();
    decodeProgram_.Release();
    groupProgram_.Release();
    suppressionProgram_.Release();
    selectionProgram_.Release();
    cropProgram_.Release();
    landmarkTracking_.Release();
    headPose_.Release();
    gate_.Release();
    quad_.Release();
    if (faceBuffer_ != 0) glDeleteBuffers(1, &faceBuffer_);
    if (probeBuffer_ != 0) glDeleteBuffers(1, &probeBuffer_);
    faceBuffer_ = 0;
    probeBuffer_ = 0;
    // The call takes no handle, so this check is what pairs one release with each successful
    // acquire.
    if (canon_ != 0) ReleaseCanonTexture();
    canon_ = 0;

    // Makes the next Run restart, which also clears the still, steady and lost flags.
    hasState_ = false;
    faceCount_ = 0;
    lastActiveSlot_ = -1;
    rows_ = 1;
    frameCounter_ = 0;
    consumedReadbackFrame_ = -1;
    issuedReadbackFrame_ = -1;
    contentBoxFrame_ = -1;
    lastDetectionFrame_ = -1;
    framesSinceSearch_ = 1000;
    probe_ = ProbePhase::kIdle;
    ready_ = false;
}

// Sizes that already match cost nothing. Going from 4 faces to 2 rebuilds an existing mesh
// network, while one that was never made stays unmade unless mesh is true.
bool FaceTracker::EnsureNetworks(int32_t maxFaces, int32_t detectorRows, bool mesh) {
    if (!detector_.Ready() || detectorRows_ != detectorRows) {
        ReleaseDetector();
        const ModelData& model = FaceDetectorModel();
        if (!detector_.Create(model.layers, model.layerCount, model.blob, model.atlasRows, model.inputWidth,
                             model.inputHeight, detectorRows) ||
            !decoded_.Create(896, detectorRows, GL_RGBA32F, false, 2) ||
            !groups_.Create(28, detectorRows, GL_RGBA32F, false, 1)) {
            ReleaseDetector();
            return false;
        }
        detectorRows_ = detectorRows;
    }
    if ((mesh || mesh_.Ready()) && meshRows_ != maxFaces) {
        ReleaseMesh();
        const ModelData& model = FaceMeshModel();
        // On failure meshRows_ is still 0 from ReleaseMesh, so the next call that wants the mesh
        // tries again.
        if (!mesh_.Create(model.layers, model.layerCount, model.blob, model.atlasRows, model.inputWidth,
                         model.inputHeight, maxFaces))
            return false;
        mesh_.SetGate(tables_.track.Texture());
        meshRows_ = maxFaces;
    }
    return true;
}
