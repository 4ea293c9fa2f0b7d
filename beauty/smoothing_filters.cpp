/*
 * Derives two things from the current denoised tiles: guided-filter coefficients with a temporal
 * history, and a separately blurred reference. Each blur is split into a horizontal and a vertical
 * run that pass the data back and forth between two work targets, as a target cannot be read while
 * it is written. GuidedFilter also reads the skin model and flips the coefficient pair at its end;
 * Reference changes no state besides its two targets. Both need the frame's denoise and raster to
 * be done.
 */
#include "beauty/smoothing_filters.h"

#include "beauty/reach_cells_draw.h"
#include "beauty/shader_sources.h"
#include "glsl_sources.h"
#include "gpu/pass.h"

namespace {
// Tile texels along one side of a filter texel, 4 at a quarter of the resolution. The division is
// between integers, so kTileRes has to be a multiple of kFilterRes.
constexpr float kStatisticsDown = float(kTileRes / kFilterRes);
constexpr float kReferenceSigma = 0.22f;  // eye distances
// Guided-filter texels a reach cell side.
constexpr int32_t kFilterReachCell = kReachCell / (kTileRes / kFilterRes);
// One row for each of the two colour attachments.
const float kZeros[2][4] = {{0.f, 0.f, 0.f, 0.f}, {0.f, 0.f, 0.f, 0.f}};
}  // namespace

bool SmoothingFilters::Create() {
    const ShaderSource vertex = ScreenQuadVertexSource();
    const ShaderSource picture = SlotPreludeSource() + PicturePreludeSource();
    // The statistics and the guided blur are drawn on reach cells and need that vertex stage; the
    // reference passes fill whole slots through the quad.
    return statistics_.Create(ReachCellsVertexSource(),
                             picture + glsl::beauty_reach_test + glsl::beauty_guided_filter_statistics) &&
           blur_.Create(ReachCellsVertexSource(), SlotPreludeSource() + glsl::beauty_reach_test + glsl::beauty_slot_gaussian_taps +
                                   glsl::beauty_guided_filter_blur) &&
           referenceSums_.Create(vertex, picture + glsl::beauty_reference_sums) &&
           referenceBlur_.Create(vertex,
                                SlotPreludeSource() + glsl::beauty_slot_gaussian_taps + glsl::beauty_reference_blur);
}

void SmoothingFilters::Release() {
    statistics_.Release();
    blur_.Release();
    referenceSums_.Release();
    referenceBlur_.Release();
}

void SmoothingFilters::GuidedFilter(const BeautyFrame& frame, FaceSlotTargets& targets,
                                    const RegionMaskTextures& masks, const ScreenQuad& quad) const {
    const RenderTarget& workA = targets.filterWork[0];
    const RenderTarget& workB = targets.filterWork[1];
    {
        Pass pass(statistics_, {{"FaceT", frame.faces.faceTable},
                                {"Den", targets.DenoiseCurrent().Texture(0)},
                                {"Ras0", targets.raster.Texture(0)},
                                {"Mask0", masks.mask0},
                                {"SkinT", targets.SkinModelCurrent().Texture(0)},
                                {"Reach", targets.reach.Texture(0)}});
        pass.Int("B", targets.rows);
        pass.Float("Res", float(kTileRes));
        pass.Float("Down", kStatisticsDown);
        // The viewport is kFilterReachCell texels a reach cell, as DrawOnReachCells requires; the
        // clear is left to that call.
        pass.Begin(workA, kFilterRes, kFilterRes * frame.facesToDraw, false);
        DrawOnReachCells(pass, frame.facesToDraw, kFilterReachCell, kZeros, 2, quad);
    }
    // The data goes A to B along x, B to A along y, then A to B and B to the coefficient target in
    // the same way. Mode 0 marks the horizontal runs, 1 the vertical run that ends the first blur
    // and 2 the one that ends the second. Swapping two calls would feed a run the wrong contents.
    Blur(frame, targets, workA, workB, 1.f, 0.f, 0, quad);
    Blur(frame, targets, workB, workA, 0.f, 1.f, 1, quad);
    Blur(frame, targets, workA, workB, 1.f, 0.f, 0, quad);
    Blur(frame, targets, workB, targets.coefficients[targets.coefficientCurrent ^ 1], 0.f, 1.f, 2, quad);
    // Flipped after the fourth run, because Blur looks the history up through
    // CoefficientsCurrent() in each call. An earlier flip would make that run read the target it
    // writes.
    targets.coefficientCurrent ^= 1;
    targets.coefficientHistoryValid = true;
}

void SmoothingFilters::Blur(const BeautyFrame& frame, const FaceSlotTargets& targets, const RenderTarget& source,
                            const RenderTarget& destination, float dirX, float dirY, int mode,
                            const ScreenQuad& quad) const {
    // Bound in each of the four runs. The last run writes the other member of the pair, so source
    // and destination stay apart.
    const RenderTarget& history = targets.CoefficientsCurrent();
    Pass pass(blur_, {{"FaceT", frame.faces.faceTable},
                      {"Src0", source.Texture(0)},
                      {"Src1", source.Texture(1)},
                      {"Hist0", history.Texture(0)},
                      {"Hist1", history.Texture(1)},
                      {"Ras1", targets.raster.Texture(1)},
                      {"Reach", targets.reach.Texture(0)}});
    pass.Int("B", targets.rows);
    pass.Vec2("Dir", dirX, dirY);
    pass.Float("Bs", float(kFilterRes));
    pass.Float("Sigma", frame.settings.sigma);
    pass.Float("Eps", frame.settings.eps);
    pass.Float("Res", float(kTileRes));
    pass.Float("Keep", frame.settings.keep);
    pass.Float("Fps", frame.fps);
    // Still 0 during the first GuidedFilter, which sets the flag after its last run.
    pass.Int("HistOk", targets.coefficientHistoryValid ? 1 : 0);
    pass.Int("Mode", mode);
    // Out of reach: an empty slot's sums, or coefficients that keep the picture.
    const float keepPicture[2][4] = {{1.f, 1.f, 1.f, 0.f}, {0.f, 0.f, 0.f, 0.f}};
    pass.Begin(destination, kFilterRes, kFilterRes * frame.facesToDraw, false);
    // The clear has to fit what the run leaves behind: zero sums after mode 0, otherwise a factor
    // of 1 and an offset of 0, which give 1 * x + 0 = x and so leave a colour as it was.
    DrawOnReachCells(pass, frame.facesToDraw, kFilterReachCell, mode == 0 ? kZeros : keepPicture, 2, quad);
}

void SmoothingFilters::Reference(const BeautyFrame& frame, const FaceSlotTargets& targets,
                                 const RegionMaskTextures& masks, const ScreenQuad& quad) const {
    // The sums go into A so that two runs, A to B and B to A, end in A again. An odd number of
    // runs would leave the result in B.
    const RenderTarget& refA = targets.reference[0];
    const RenderTarget& refB = targets.reference[1];
    {
        Pass pass(referenceSums_, {{"FaceT", frame.faces.faceTable},
                                   {"Den", targets.DenoiseCurrent().Texture(0)},
                                   {"Ras0", targets.raster.Texture(0)},
                                   {"Mask0", masks.mask0}});
        pass.Int("B", targets.rows);
        pass.Float("Res", float(kTileRes));
        pass.Draw(refA, kReferenceRes, kReferenceRes * frame.facesToDraw, quad);
    }
    const RenderTarget* runs[2][2] = {{&refA, &refB}, {&refB, &refA}};
    for (int run = 0; run < 2; ++run) {
        Pass pass(referenceBlur_, {{"FaceT", frame.faces.faceTable}, {"Src0", runs[run][0]->Texture(0)}});
        pass.Int("B", targets.rows);
        // Run 0 blurs along x and run 1 along y; together they make the two-dimensional Gaussian.
        pass.Vec2("Dir", run == 0 ? 1.f : 0.f, run == 0 ? 0.f : 1.f);
        pass.Float("Bs", float(kReferenceRes));
        // A fixed width, unlike the guided blur, which takes its sigma from the frame's settings.
        pass.Float("Sigma", kReferenceSigma);
        pass.Draw(*runs[run][1], kReferenceRes, kReferenceRes * frame.facesToDraw, quad);
    }
}
