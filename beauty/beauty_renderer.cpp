/*
 * Runs the beauty passes of a frame in the order their inputs need and decides how much atlas
 * memory is kept between frames. KeepTargets comes first and may drop or shrink the atlases;
 * RunFacePasses then grows them if needed and fills them. CoverOf and DrawComposite read the
 * result, and both limit the face count to the rows that really exist.
 */
#include "beauty/beauty_renderer.h"

#include <algorithm>

// Stops at the first program that fails; those built before it stay until ReleasePrograms.
bool BeautyRenderer::CreatePrograms(const ShaderSource& twinGuardSource, const ShaderSource& bodySkinSource) {
    return raster_.Create() && warp_.Create() && reach_.Create() && skin_.Create() && filters_.Create() &&
           composite_.Create(twinGuardSource, bodySkinSource);
}

void BeautyRenderer::ReleasePrograms() {
    raster_.Release();
    warp_.Release();
    reach_.Release();
    skin_.Release();
    filters_.Release();
    composite_.Release();
}

void BeautyRenderer::KeepTargets(int32_t faceRows, int32_t knownSlots) {
    knownSlots_ = knownSlots;
    framesWithoutFaces_ = faceRows < 1 ? framesWithoutFaces_ + 1 : 0;
    if (!targets_.Exists()) return;
    if (targets_.heldFace) {
        if (framesWithoutFaces_ >= atlasIdleLimit_) {
            targets_.DropAtlases();
            return;
        }
    } else {
        if (targets_.presence.SawFace()) targets_.heldFace = true;
        // While a query is unanswered it may still report a face, so the textures are kept until
        // all answers are in.
        if (faceRows < 1 && !targets_.heldFace && !targets_.presence.Unanswered()) {
            targets_.ReleaseTextures();
            return;
        }
    }
    ShrinkRows();
}

// With 8 slots and knownSlots_ at 2, min(8, 3) gives 3 faces to RowsFor; at -1 it gets all 8.
int32_t BeautyRenderer::WantedRows() const {
    const int32_t slots = targets_.slots;
    // A new detection takes the lowest free slot: one spare row above the
    // highest face holds the next face before the read-back tells of it.
    const int32_t faces = allSlotRows_ || knownSlots_ < 0 ? slots : std::min(slots, knownSlots_ + 1);
    return FaceSlotTargets::RowsFor(faces, slots);
}

bool BeautyRenderer::GrowRows() {
    const int32_t wanted = WantedRows();
    if (targets_.Exists() && targets_.rows >= wanted) return true;
    // A failed growth draws the rows there are.
    if (!targets_.Allocate(wanted)) return targets_.Exists();
    rowsBeforeKnown_ = knownSlots_ < 0;
    framesAboveWanted_ = 0;
    return true;
}

void BeautyRenderer::ShrinkRows() {
    const int32_t wanted = WantedRows();
    if (wanted >= targets_.rows) {
        framesAboveWanted_ = 0;
        return;
    }
    framesAboveWanted_ += 1;
    // Rows chosen after the occupancy was known wait for the 30th frame in a row that wants fewer;
    // one frame that needs them all restarts the count.
    if (!rowsBeforeKnown_ && framesAboveWanted_ < kRowShrinkFrames) return;
    if (targets_.Allocate(wanted)) rowsBeforeKnown_ = false;
    framesAboveWanted_ = 0;
}

void BeautyRenderer::RunFacePasses(const BeautyFrame& frame, const ScreenQuad& quad) {
    if (frame.facesToDraw < 1 || !GrowRows()) return;
    BeautyFrame f = frame;
    // After a failed growth there can be fewer rows than faces, and the surplus faces are left
    // out.
    f.facesToDraw = std::min(frame.facesToDraw, targets_.rows);
    // Once a face is held no further query is begun. If none could be begun, the frame counts as
    // having a face below, since nothing would ever tell otherwise.
    const bool watched = !targets_.heldFace && targets_.presence.Begin();
    raster_.Draw(f, targets_, mesh_);
    if (watched) targets_.presence.End();
    else targets_.heldFace = true;
    // The warp comes before the reach pass, which reads both the region raster and the warp
    // raster.
    if (f.shape.useWarp != 0) warp_.Draw(f, targets_, mesh_);
    reach_.Draw(f, targets_, quad, wholeTiles_);
    skin_.Denoise(f, targets_, quad);
    // The model update is limited by the slot count, not by the atlas rows as the other passes
    // are.
    if (SkinModel::UpdateDue(f, targets_))
        skin_.Update(f, std::min(frame.facesToDraw, targets_.slots), targets_, masks_, quad);
    filters_.GuidedFilter(f, targets_, masks_, quad);
    if (f.settings.pouch > 0.f || f.settings.naso > 0.f) filters_.Reference(f, targets_, masks_, quad);
}

void BeautyRenderer::DrawComposite(const BeautyFrame& frame, const CompositeTarget& destination) const {
    if (frame.facesToDraw < 1 || !targets_.Exists()) return;
    BeautyFrame f = frame;
    f.facesToDraw = std::min(frame.facesToDraw, targets_.rows);
    composite_.Draw(f, targets_, masks_, mesh_, destination, wholeTiles_);
}

CompositeCover BeautyRenderer::CoverOf(const BeautyFrame& frame) const {
    CompositeCover cover;
    if (frame.facesToDraw < 1 || !targets_.Exists() || wholeTiles_) return cover;
    cover.faceTable = frame.faces.faceTable;
    cover.reachCells = targets_.reachCells.Texture(0);
    // Has to match the limit in DrawComposite: the output pass leaves out cells on the strength of
    // this count, and a face not drawn would leave them unfilled.
    cover.faces = std::min(frame.facesToDraw, targets_.rows);
    cover.slots = targets_.rows;
    return cover;
}
