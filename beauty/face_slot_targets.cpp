#include "beauty/face_slot_targets.h"

#include <utility>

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

int32_t FaceSlotTargets::RowsFor(int32_t faces, int32_t slots) {
    if (slots < 1 || (slots & (slots - 1)) != 0) return slots;
    int32_t r = 1;
    while (r < faces && r < slots) r *= 2;
    return r;
}

bool FaceSlotTargets::Allocate(int32_t atlasRows) {
    if (slots < 1 || atlasRows < 1 || atlasRows > slots) return false;
    if (Exists()) return rows == atlasRows || Resize(atlasRows);
    const bool fresh = !AtlasesDropped();
    if (CreateAtlases(atlasRows) && (!fresh || CreateSkinModel())) return true;
    ReleaseTextures();
    return false;
}

bool FaceSlotTargets::Resize(int32_t atlasRows) {
    FaceSlotTargets made;
    made.slots = slots;
    const int32_t kept = rows < atlasRows ? rows : atlasRows;
    if (!made.CreateAtlases(atlasRows) || !CopyBands(*this, made, kept)) {
        made.DropAtlases();
        return false;
    }
    DropAtlases();
    TakeAtlasesFrom(made);
    return true;
}

bool FaceSlotTargets::CopyBands(const FaceSlotTargets& from, const FaceSlotTargets& to, int32_t bands) {
    // Histories among them; bands only the larger set has start at zero, as
    // the bands of slots no face has used yet always are.
    bool ok = from.raster.CopyTo(to.raster, kTileRes * bands) && from.warp.CopyTo(to.warp, kTileRes * bands) &&
              from.denoise[0].CopyTo(to.denoise[0], kTileRes * bands) &&
              from.denoise[1].CopyTo(to.denoise[1], kTileRes * bands) &&
              from.statistics.CopyTo(to.statistics, kStatisticsRes * bands) &&
              from.reachCells.CopyTo(to.reachCells, kReachRes * bands) &&
              from.reach.CopyTo(to.reach, kReachRes * bands);
    for (int32_t i = 0; i < 2; ++i)
        ok = ok && from.filterWork[i].CopyTo(to.filterWork[i], kFilterRes * bands) &&
             from.coefficients[i].CopyTo(to.coefficients[i], kFilterRes * bands) &&
             from.reference[i].CopyTo(to.reference[i], kReferenceRes * bands);
    return ok;
}

void FaceSlotTargets::TakeAtlasesFrom(FaceSlotTargets& other) {
    raster = std::move(other.raster);
    warp = std::move(other.warp);
    denoise[0] = std::move(other.denoise[0]);
    denoise[1] = std::move(other.denoise[1]);
    statistics = std::move(other.statistics);
    for (int32_t i = 0; i < 2; ++i) {
        filterWork[i] = std::move(other.filterWork[i]);
        coefficients[i] = std::move(other.coefficients[i]);
        reference[i] = std::move(other.reference[i]);
    }
    reachCells = std::move(other.reachCells);
    reach = std::move(other.reach);
    depth = other.depth;
    rows = other.rows;
    other.depth = 0;
    other.rows = 0;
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

bool FaceSlotTargets::CreateAtlases(int32_t atlasRows) {
    const int32_t b = atlasRows;
    rows = atlasRows;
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
    rows = 0;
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
