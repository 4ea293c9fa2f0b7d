#include "beauty/face_slot_targets.h"

#include "gpu/gl.h"
#include "gpu/scoped_keep.h"

bool FaceSlotTargets::Create(int32_t faceSlots) {
    if (faceSlots == slots && slots > 0) return true;
    Release();
    if (faceSlots < 1) return false;
    slots = faceSlots;
    ResetHistory();
    return true;
}

bool FaceSlotTargets::Allocate() {
    if (Exists()) return true;
    if (slots < 1) return false;
    const bool fresh = !AtlasesDropped();
    if (CreateAtlases() && (!fresh || CreateSkinModel())) return true;
    ReleaseTextures();
    return false;
}

bool FaceSlotTargets::AllocateWithoutAtlases() {
    if (Exists()) DropAtlases();
    if (AtlasesDropped()) return true;
    if (slots >= 1 && CreateSkinModel()) return true;
    ReleaseTextures();
    return false;
}

bool FaceSlotTargets::CreateSkinModel() {
    for (RenderTarget& t : skinModel)
        if (!t.Create(kSkinModelTexels, slots, GL_RGBA32F, false, 1)) return false;
    // Without the query no frame is known to be empty: the textures stay.
    heldFace = !presence.Create();
    ResetHistory();
    return true;
}

bool FaceSlotTargets::CreateAtlases() {
    const int32_t b = slots;
    glGenRenderbuffers(1, &depth);
    if (depth != 0) {
        const ScopedKeep bound(kKeepRenderbuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, kTileRes, kTileRes * b);
    }
    bool ok = depth != 0;
    ok = ok && raster.Create(kTileRes, kTileRes * b, GL_RGBA16F, true, 2, depth);
    ok = ok && warp.Create(kTileRes, kTileRes * b, GL_RGBA16F, true, 1, depth);
    // "RawT" is this frame's resampled tile, never read a frame later: the
    // pair shares it, and only "DenT" has a copy for each frame.
    ok = ok && denoise[0].Create(kTileRes, kTileRes * b, GL_RGBA16F, true, 2);
    ok = ok && denoise[1].CreateSharing(denoise[0], 1, GL_RGBA16F, true);
    ok = ok && statistics.Create(kStatisticsRes, kStatisticsRes * b, GL_RGBA32F, false, 4);
    for (RenderTarget& t : filterWork) ok = ok && t.Create(kFilterRes, kFilterRes * b, GL_RGBA32F, false, 2);
    for (RenderTarget& t : coefficients) ok = ok && t.Create(kFilterRes, kFilterRes * b, GL_RGBA16F, true, 2);
    for (RenderTarget& t : reference) ok = ok && t.Create(kReferenceRes, kReferenceRes * b, GL_RGBA16F, true, 1);
    ok = ok && reachCells.Create(kReachRes, kReachRes * b, GL_RGBA16F, false, 1);
    ok = ok && reach.Create(kReachRes, kReachRes * b, GL_RGBA16F, false, 1);
    return ok;
}

void FaceSlotTargets::Release() {
    ReleaseTextures();
    slots = 0;
}

void FaceSlotTargets::DropAtlases() {
    raster.Release();
    warp.Release();
    denoise[1].Release();  // before the target whose "RawT" it uses
    denoise[0].Release();
    statistics.Release();
    for (RenderTarget& t : filterWork) t.Release();
    for (RenderTarget& t : coefficients) t.Release();
    for (RenderTarget& t : reference) t.Release();
    reachCells.Release();
    reach.Release();
    if (depth != 0) glDeleteRenderbuffers(1, &depth);
    depth = 0;
}

void FaceSlotTargets::ReleaseTextures() {
    DropAtlases();
    for (RenderTarget& t : skinModel) t.Release();
    presence.Release();
    heldFace = false;
}

void FaceSlotTargets::ResetHistory() {
    denoiseHistoryValid = false;
    modelExists = false;
    coefficientHistoryValid = false;
    framesSinceUpdate = 0;
}
