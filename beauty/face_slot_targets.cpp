/*
 * Builds and tears down the GL storage of the face slots in two groups: the band atlases with
 * their depth buffer, and the skin model pair with the presence query. Create only fixes the slot
 * count; Allocate or AllocateWithoutAtlases has to follow before there is a texture. Which group
 * is present is read from the textures themselves (Exists, AtlasesDropped), so a failed creation
 * is rolled back rather than left partial.
 */
#include "beauty/face_slot_targets.h"

#include <array>
#include <utility>

#include "gpu/gl.h"
#include "gpu/scoped_keep.h"

bool FaceSlotTargets::Create(int32_t faceSlots) {
    if (faceSlots == slots && slots > 0) return true;
    Release();
    // A refused count still costs the old set: Release has already run, so slots is 0 and Allocate
    // refuses until a valid Create.
    if (faceSlots < 1) return false;
    slots = faceSlots;
    ResetHistory();
    return true;
}

int32_t FaceSlotTargets::RowsFor(int32_t faces, int32_t slots) {
    if (slots < 1 || (slots & (slots - 1)) != 0) return slots;
    // With 8 slots, 3 faces give 4 rows, 0 faces give 1 and 9 faces stop at 8; 6 slots have
    // returned 6 above.
    int32_t r = 1;
    while (r < faces && r < slots) r *= 2;
    return r;
}

bool FaceSlotTargets::Allocate(int32_t atlasRows) {
    if (slots < 1 || atlasRows < 1 || atlasRows > slots) return false;
    if (Exists()) return rows == atlasRows || Resize(atlasRows);
    // Read before CreateAtlases, which makes denoise[0] and so turns AtlasesDropped false. When
    // the atlases were merely dropped, the skin model and the history flags must survive, so
    // CreateSkinModel is skipped.
    const bool fresh = !AtlasesDropped();
    if (CreateAtlases(atlasRows) && (!fresh || CreateSkinModel())) return true;
    ReleaseTextures();
    return false;
}

bool FaceSlotTargets::Resize(int32_t atlasRows) {
    // The new set is built beside the old one, so both are held for a moment, and a failure leaves
    // this set untouched.
    FaceSlotTargets made;
    made.slots = slots;
    // Going from 2 rows to 4, or from 4 to 2, keeps 2 bands, which is 1024 texel rows of a 512
    // tile atlas.
    const int32_t kept = rows < atlasRows ? rows : atlasRows;
    if (!made.CreateAtlases(atlasRows) || !CopyBands(*this, made, kept)) {
        made.DropAtlases();
        return false;
    }
    DropAtlases();
    TakeAtlasesFrom(made);
    return true;
}

std::array<FaceSlotTargets::AtlasBand, FaceSlotTargets::kAtlasCount> FaceSlotTargets::Atlases() {
    // "RawT" belongs to denoise[0] and is borrowed by denoise[1], which
    // therefore goes first.
    return {{{&raster, kTileRes},
             {&warp, kTileRes},
             {&denoise[1], kTileRes},
             {&denoise[0], kTileRes},
             {&statistics, kStatisticsRes},
             {&filterWork[0], kFilterRes},
             {&filterWork[1], kFilterRes},
             {&coefficients[0], kFilterRes},
             {&coefficients[1], kFilterRes},
             {&reference[0], kReferenceRes},
             {&reference[1], kReferenceRes},
             {&reachCells, kReachRes},
             {&reach, kReachRes}}};
}

bool FaceSlotTargets::CopyBands(FaceSlotTargets& from, FaceSlotTargets& to, int32_t bands) {
    // Histories among them; bands only the larger set has start at zero, as
    // the bands of slots no face has used yet always are.
    const auto source = from.Atlases(), destination = to.Atlases();
    for (size_t i = 0; i < source.size(); ++i)
        if (!source[i].target->CopyTo(*destination[i].target, source[i].res * bands)) return false;
    return true;
}

void FaceSlotTargets::TakeAtlasesFrom(FaceSlotTargets& other) {
    const auto own = Atlases(), taken = other.Atlases();
    // Both lists have the same order, so equal indices are the same atlas. Resize has dropped this
    // set's own atlases beforehand.
    for (size_t i = 0; i < own.size(); ++i) *own[i].target = std::move(*taken[i].target);
    depth = other.depth;
    rows = other.rows;
    // The depth name is a plain integer that a move does not clear; zeroing it leaves one owner to
    // delete the renderbuffer.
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
    // New textures hold no earlier frame, so flags from a previous set must not let a pass read
    // them as history.
    ResetHistory();
    return true;
}

bool FaceSlotTargets::CreateAtlases(int32_t atlasRows) {
    const int32_t b = atlasRows;
    // Set before anything can fail; the callers' cleanup through DropAtlases returns it to 0.
    rows = atlasRows;
    glGenRenderbuffers(1, &depth);
    if (depth != 0) {
        const ScopedKeep bound(kKeepRenderbuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, kTileRes, kTileRes * b);
    }
    // The first failure skips every later creation, and the caller releases what was made.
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
    for (const AtlasBand& atlas : Atlases()) atlas.target->Release();
    // Deleted after raster and warp, which were created with it.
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
    // Only flags and the frame counter restart. Texels, the current index of each pair, heldFace
    // and the presence query stay as they are.
    denoiseHistoryValid = false;
    modelExists = false;
    coefficientHistoryValid = false;
    framesSinceUpdate = 0;
}
