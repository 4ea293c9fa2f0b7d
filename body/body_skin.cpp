/*
 * Turns the host picture into a person mask and, from that mask, into skin coefficients and an
 * optional matte. RunFrame drives the order: the picture view feeds the network, a slice of the
 * network runs, the mask pass combines its output with the previous mask, and the filter passes
 * follow. phase_, generation_ and cur_ carry the progress from frame to frame. Create must have
 * succeeded first; after that the working targets may be freed and are made again on demand.
 */
#include "body/body_skin.h"

#include "body/body_skin_source.h"
#include "gpu/gl.h"
#include "gpu/pass.h"
#include "gpu/scoped_keep.h"
#include "glsl_sources.h"
#include "net/model_data.h"

namespace {
constexpr int32_t kMaskRows = BodySkin::kViewHeight + 1;  // the mask rows and the info row
// Grid texels a side of a cell the filter draws or leaves out: at 8 the cells
// hug the person (at 16 the statistics and blurs drew about a tenth more).
constexpr int32_t kGridCell = 8;
constexpr int32_t kSkinTableWidth = 3;
constexpr int32_t kSkinTableRows = 8;
// Still frames without network work refresh the statistics on every fourth.
constexpr int32_t kShortcutFilterEvery = 4;
}  // namespace

bool BodySkin::Create(const ShaderSource& prelude) {
    Release();
    const ShaderSource phases = BodyPhasesDefine();
    const ShaderSource maskPiece = prelude + phases + glsl::body_body_mask_lib;
    const ShaderSource viewPiece = prelude + phases + glsl::body_body_roi;
    const ShaderSource vertex = ScreenQuadVertexSource();
    ShaderSource cellDefine;
    // The shaders get the cell size from the same constant that sizes the cell targets, so both
    // sides agree on the grid.
    cellDefine.Define("BODY_GRID_CELL", kGridCell);
    const ShaderSource cellVertex =
        WithBodyInfoFlat(cellDefine + prelude + glsl::gpu_cell_grid_vertex + glsl::body_body_info_vertex +
                         glsl::body_body_tap_reach + glsl::body_body_cells_vertex);
    const ShaderSource cellPiece = WithBodyInfoFlat(maskPiece);
    // Kept as a member because the matte's programs are built later, in the first RunFrame that
    // asks for a matte.
    maskPiece_ = maskPiece + glsl::body_face_area;
    bool ok = viewProgram_.Create(vertex, viewPiece + glsl::body_body_view) &&
              maskProgram_.Create(vertex, viewPiece + glsl::body_face_area + glsl::body_body_mask_update) &&
              statisticsProgram_.Create(cellVertex, cellPiece + glsl::body_body_statistics) &&
              blurProgram_.Create(cellVertex, cellPiece + glsl::body_body_blur) &&
              cellsProgram_.Create(vertex, cellDefine + maskPiece + glsl::body_body_cells) &&
              skinCellsProgram_.Create(vertex, cellDefine + glsl::body_body_skin_cells) &&
              filterCellsProgram_.Create(vertex, cellDefine + maskPiece + glsl::body_body_tap_reach +
                                                     glsl::body_body_filter_cells);
    pointCells_ = ScreenQuad::PointsReach(kGridCell);
    ok = ok && quad_.Create();
    ok = ok && EnsureWork();
    // Made here and not in EnsureWork, because ReleaseWork leaves it alone.
    ok = ok && noSkinModel_.Create(kSkinTableWidth, kSkinTableRows, GL_RGBA32F, false, 1);
    if (!ok) {
        Release();
        return false;
    }
    ready_ = true;
    return true;
}

// Runs every frame, so what exists is skipped. After a failure the remaining targets are not
// tried, but those already made stay, and the next call goes on with the missing ones.
bool BodySkin::EnsureWork() {
    bool ok = true;
    if (!net_.Ready()) {
        const ModelData& model = SegmentationModel();
        ok = net_.Create(model.layers, model.layerCount, model.blob, model.atlasRows, model.inputWidth,
                        model.inputHeight, 1);
    }
    for (RenderTarget& mask : masks_)
        ok = ok && (mask.Exists() || mask.Create(kViewWidth, kMaskRows, GL_RGBA16F, true, 1));
    for (RenderTarget& blur : blur_)
        ok = ok && (blur.Exists() || blur.Create(kGridWidth, kGridHeight, GL_RGBA32F, false, 2));
    ok = ok && (coefficients_.Exists() || coefficients_.Create(kGridWidth, kGridHeight, GL_RGBA16F, true, 2));
    // 512 / 8 by 288 / 8 gives 64 x 36 cells. Both sides divide evenly, so no grid texel lies
    // outside a cell.
    for (RenderTarget* cells : {&cells_, &skinCells_, &filterCells_})
        ok = ok && (cells->Exists() || cells->Create(kGridWidth / kGridCell, kGridHeight / kGridCell, GL_RGBA8, false, 1));
    return ok;
}

// Programs, the quad and ready_ survive, so EnsureWork can restore the rest without a new Create.
// The mask state has to go with its textures, or the next frame would read new targets as a valid
// mask.
void BodySkin::ReleaseWork() {
    net_.Release();
    for (RenderTarget& mask : masks_) mask.Release();
    for (RenderTarget& blur : blur_) blur.Release();
    coefficients_.Release();
    cells_.Release();
    skinCells_.Release();
    filterCells_.Release();
    matte_.Release();
    matteReady_ = false;
    ResetMask();
}

void BodySkin::Release() {
    ReleaseWork();
    noSkinModel_.Release();
    viewProgram_.Release();
    maskProgram_.Release();
    statisticsProgram_.Release();
    blurProgram_.Release();
    cellsProgram_.Release();
    skinCellsProgram_.Release();
    filterCellsProgram_.Release();
    quad_.Release();
    ready_ = false;
    maskValid_ = false;
    skinFresh_ = matteFresh_ = false;
    phase_ = 0;
}

// A generation_ of -1 means that no network run has finished, which holds back the filter and the
// matte. Setting phase_ to 0 drops a half-done run, so the next slice starts at the first layer.
void BodySkin::ResetMask() {
    maskValid_ = false;
    skinFresh_ = matteFresh_ = false;
    skipCount_ = 0;
    phase_ = 0;
    generation_ = -1;
}

bool BodySkin::AdoptFrom(const BodySkin& other) {
    if (!ready_ || !other.ready_ || !EnsureWork()) return false;
    // Having no mask to take over counts as success: this instance then starts from a forgotten
    // mask too.
    if (!other.maskValid_) {
        ResetMask();
        return true;
    }
    // Both masks are copied, so the other instance's cur_ can be taken over as it stands.
    if (!other.masks_[0].CopyTo(masks_[0]) || !other.masks_[1].CopyTo(masks_[1])) {
        ResetMask();
        return false;
    }
    maskValid_ = true;
    // The coefficients and the matte are not copied, so they must be made again from the adopted
    // mask.
    skinFresh_ = matteFresh_ = false;
    skipCount_ = 0;
    cur_ = other.cur_;
    // The other instance's network layers are not copied either, so a run it has in progress
    // cannot be continued here.
    phase_ = 0;
    generation_ = other.generation_;
    return true;
}

void BodySkin::RunFrame(const BodyFrame& frame) {
    if (!ready_ || !EnsureWork()) return;
    const ScopedKeep keep(kKeepTarget);
    bool shortcut = false;
    // A reset outranks a still picture: it abandons any unfinished run and takes the new view and
    // the first slice in the same frame.
    if (frame.reset) {
        ResetMask();
        ViewPass(frame);
        NetSlice();
    } else if (frame.still && phase_ != 0) {
        skipCount_ = 0;  // finishes the run in progress
        NetSlice();
    } else if (frame.still && maskValid_ && generation_ >= 0) {
        // The last run is complete and its result counted, so the network rests. Without a valid
        // mask or a result, a still picture falls through to the branch below and starts a run.
        skipCount_ += 1;
        shortcut = true;
        counters_.shortcutFrames += 1;
    } else {
        skipCount_ = 0;
        // The view is taken at phase 0 alone, so all eight slices work on one picture. With no
        // reset, a run begun in frame 10 ends in frame 17 and describes the picture of frame 10.
        if (phase_ == 0) ViewPass(frame);
        NetSlice();
    }
    // Comes after the slice, so a result finished in this frame is read at once. It runs on
    // shortcut frames too, which lets the mask go on changing without network work.
    MaskPass(frame);
    // Until a first network result can have been taken the info row is not
    // valid, every picture pass leaves the body alone and the statistics
    // would go unread.
    const bool resultTaken = generation_ >= 0;
    // On shortcut frames the filter is due at skipCount_ 1, 5, 9 and so on; counts 2, 3 and 4
    // reuse the coefficients made at 1.
    const bool filterDue = !shortcut || skipCount_ % kShortcutFilterEvery == 1;
    // The mask moves on while skin is not asked for. Clearing the flag makes the next frame that
    // wants skin run the filter even when it is not due.
    if (!frame.skin) skinFresh_ = false;
    if (resultTaken && frame.skin && (filterDue || !skinFresh_)) {
        skinFresh_ = true;
        counters_.filterRuns += 1;
        // Left-out cells keep zeros, which no picture pass reads. On a still
        // picture the coefficients serve several frames whose masks may
        // differ a little: the whole grid then.
        wholeGridRun_ = wholeGrid_ || shortcut;
        // The cell marks must exist before the statistics, which look them up. The filter cells
        // come after, since they are derived from the statistics.
        if (!wholeGridRun_) CellsPass();
        StatisticsPass(frame);
        if (!wholeGridRun_) FilterCellsPass(frame);
        // Two pairs of a horizontal and a vertical blur. Source and target differ in each call,
        // because GL leaves sampling the texture being drawn to undefined. The last blur writes
        // the coefficients directly.
        BlurPass(blur_[1], blur_[0], 1.f, 0.f, 0, 1, frame);
        BlurPass(blur_[0], blur_[1], 0.f, 1.f, 1, 2, frame);
        BlurPass(blur_[1], blur_[0], 1.f, 0.f, 0, 3, frame);
        BlurPass(blur_[0], coefficients_, 0.f, 1.f, 0, 4, frame);
    }
    if (!frame.matte) matteFresh_ = false;
    // A failed attempt leaves matteReady_ false, so the next frame that wants a matte tries again.
    if (frame.matte && !matteReady_) matteReady_ = matte_.Create(maskPiece_);
    if (resultTaken && frame.matte && matteReady_ && (filterDue || !matteFresh_)) {
        matteFresh_ = true;
        counters_.matteRuns += 1;
        matte_.Run(frame, MaskTexture(), quad_);
    }
}

void BodySkin::DrawMatte(const BodyFrame& picture, const MatteDraw& draw) const {
    if (matteReady_) matte_.Draw(picture, draw, quad_);
}

// Starts a network run: the view of this frame's picture into the net's input.
void BodySkin::ViewPass(const BodyFrame& frame) {
    counters_.viewPasses += 1;
    Pass pass(viewProgram_, {{"Host", frame.host}, {"Box", frame.box}});
    pass.Vec2("MaxUV", frame.maxUV[0], frame.maxUV[1]);
    pass.Vec2("ImgSize", frame.imgSize[0], frame.imgSize[1]);
    // The remainder of a negative number is negative in C++, so 4 is added: -1 becomes 3 and 5
    // becomes 1.
    pass.Int("HeadWay", ((frame.headWay % 4) + 4) % 4);
    // No clear: the view writes every texel of the network's input.
    pass.Draw(net_.Input(), kViewWidth, kViewHeight, quad_, false);
}

// One eighth of the network: layers n*phase/8 .. n*(phase+1)/8 - 1.
void BodySkin::NetSlice() {
    const int32_t n = net_.LayerCount();
    // With 59 layers, phase 0 runs layers 0 to 6, phase 1 runs 7 to 13 and phase 7 runs 51 to 58.
    // Each slice starts where the one before ended, so the rounding loses no layer.
    net_.Run(1, n * phase_ / kBodyPhases, n * (phase_ + 1) / kBodyPhases - 1);
    counters_.netSlices += 1;
    if (phase_ == kBodyPhases - 1) generation_ += 1;
    phase_ = (phase_ + 1) % kBodyPhases;
}

// Reads one mask and writes the other, then swaps them, so MaskTexture() gives the new mask to the
// passes that follow in the frame.
void BodySkin::MaskPass(const BodyFrame& frame) {
    {
        Pass pass(maskProgram_, {{"Host", frame.host},
                                 {"Box", frame.box},
                                 {"Seg", net_.Output(net_.LayerCount() - 1).Texture(0)},
                                 {"Prev", masks_[cur_].Texture(0)},
                                 {"FaceT", frame.faceTable},
                                 {"SkinT", frame.skinTable != 0 ? frame.skinTable : noSkinModel_.Texture(0)},
                                 {"Dup", frame.repeat}});
        pass.Vec2("MaxUV", frame.maxUV[0], frame.maxUV[1]);
        pass.Vec2("ImgSize", frame.imgSize[0], frame.imgSize[1]);
        pass.Int("HeadWay", ((frame.headWay % 4) + 4) % 4);
        pass.Int("PrevOk", maskValid_ ? 1 : 0);
        pass.Int("Faces", frame.faces);
        pass.Int("B", frame.faces);
        pass.Float("Fps", frame.fps);
        // The number wraps, 1023 being followed by 0, while -1 stays reserved for no result yet.
        pass.Float("NewGen", generation_ < 0 ? -1.f : float(generation_ % 1024));
        pass.Draw(masks_[1 - cur_], kViewWidth, kMaskRows, quad_);
    }
    maskValid_ = true;
    cur_ = 1 - cur_;
}

void BodySkin::CellsPass() {
    Pass pass(cellsProgram_, {{"BodyM", MaskTexture()}});
    pass.Draw(cells_, cells_.width, cells_.height, quad_, false);
}

// Must run between the statistics and the second blur: it reads the statistics from blur_[1],
// which that blur overwrites.
void BodySkin::FilterCellsPass(const BodyFrame& frame) {
    {
        Pass pass(skinCellsProgram_, {{"Stats", blur_[1].Texture(0)}});
        pass.Draw(skinCells_, skinCells_.width, skinCells_.height, quad_, false);
    }
    Pass pass(filterCellsProgram_,
              {{"BodyM", MaskTexture()}, {"BodyCells", cells_.Texture(0)}, {"SkinCells", skinCells_.Texture(0)}});
    pass.Float("Sigma", frame.sigma);
    pass.Draw(filterCells_, filterCells_.width, filterCells_.height, quad_, false);
}

// The coefficients are recognised by address, so a caller has to pass the member itself to get the
// clear.
void BodySkin::DrawGridCells(const Pass& pass, const RenderTarget& target, int32_t stage,
                             const BodyFrame& frame) const {
    pass.Float("Sigma", frame.sigma);
    pass.Int("Stage", stage);
    // In a whole-grid run the cell passes are skipped and their marks may be from an earlier
    // frame, so the shader is told.
    pass.Int("WholeGrid", wholeGridRun_ ? 1 : 0);
    pass.Int("Points", pointCells_ ? 1 : 0);
    // Cells a run leaves out are never read: each run reads only cells the run
    // before it worked on. So the statistics and blur targets keep whatever
    // they held there; only the coefficients, which the output pass's cell
    // marks scan, start from zero.
    pass.Begin(target, kGridWidth, kGridHeight, &target == &coefficients_);
    // All 64 * 36 = 2304 cells are submitted whatever the marks say; leaving cells out is up to
    // the program.
    const int32_t count = cells_.width * cells_.height;
    quad_.DrawCells(count, pointCells_);
}

void BodySkin::StatisticsPass(const BodyFrame& frame) {
    Pass pass(statisticsProgram_, {{"Host", frame.host}, {"BodyM", MaskTexture()}, {"BodyCells", cells_.Texture(0)}});
    pass.Vec2("MaxUV", frame.maxUV[0], frame.maxUV[1]);
    pass.Vec2("ImgSize", frame.imgSize[0], frame.imgSize[1]);
    DrawGridCells(pass, blur_[1], 0, frame);
}

void BodySkin::BlurPass(const RenderTarget& source, const RenderTarget& target, float dirX, float dirY,
                        int32_t mode, int32_t stage, const BodyFrame& frame) {
    // The sampler BodyCells gets the filter cells here, whereas the statistics pass binds the
    // plain body cells to the same name.
    Pass pass(blurProgram_, {{"BodyM", MaskTexture()},
                             {"Src0", source.Texture(0)},
                             {"Src1", source.Texture(1)},
                             {"BodyCells", filterCells_.Texture(0)}});
    pass.Vec2("Dir", dirX, dirY);
    pass.Float("Sigma", frame.sigma);
    pass.Int("Mode", mode);
    pass.Float("Eps", frame.eps);
    DrawGridCells(pass, target, stage, frame);
}
