#include "beauty/smoothing_filters.h"

#include "beauty/reach_cells_draw.h"
#include "beauty/shader_sources.h"
#include "glsl_sources.h"
#include "gpu/pass.h"
#include "gpu/scoped_bindings.h"

namespace {
constexpr float kStatisticsDown = float(kTileRes / kFilterRes);
constexpr float kReferenceSigma = 0.22f;  // eye distances
// Guided-filter texels a reach cell side.
constexpr int32_t kFilterReachCell = kReachCell / (kTileRes / kFilterRes);
const float kZeros[2][4] = {{0.f, 0.f, 0.f, 0.f}, {0.f, 0.f, 0.f, 0.f}};
}  // namespace

bool SmoothingFilters::Build() {
    const std::string& vertex = ScreenQuadVertexSource();
    const std::string picture = SlotPreludeSource() + PicturePreludeSource();
    return statistics_.Build(ReachCellsVertexSource(),
                             picture + glsl::beauty_reach_test + glsl::beauty_guided_filter_statistics) &&
           blur_.Build(ReachCellsVertexSource(), SlotPreludeSource() + glsl::beauty_reach_test + glsl::beauty_slot_gaussian_taps +
                                   glsl::beauty_guided_filter_blur) &&
           referenceSums_.Build(vertex, picture + glsl::beauty_reference_sums) &&
           referenceBlur_.Build(vertex,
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
    BeginPass(workA, kFilterRes, kFilterRes * frame.facesToDraw, false);
    {
        ScopedShaderBinding shader(statistics_.Id());
        ScopedTextureBinding faceTable(0, frame.faces.faceTable);
        ScopedTextureBinding den(1, targets.DenoiseCurrent().Texture(0));
        ScopedTextureBinding regions(2, targets.raster.Texture(0));
        ScopedTextureBinding mask(3, masks.mask0);
        ScopedTextureBinding skin(4, targets.SkinModelCurrent().Texture(0));
        ScopedTextureBinding reach(5, targets.reach.Texture(0));
        glUniform1i(statistics_.UniformLocation("FaceT"), 0);
        glUniform1i(statistics_.UniformLocation("Reach"), 5);
        glUniform1i(statistics_.UniformLocation("Den"), 1);
        glUniform1i(statistics_.UniformLocation("Ras0"), 2);
        glUniform1i(statistics_.UniformLocation("Mask0"), 3);
        glUniform1i(statistics_.UniformLocation("SkinT"), 4);
        glUniform1i(statistics_.UniformLocation("B"), targets.slots);
        glUniform1f(statistics_.UniformLocation("Res"), float(kTileRes));
        glUniform1f(statistics_.UniformLocation("Down"), kStatisticsDown);
        DrawOnReachCells(statistics_, frame.facesToDraw, kFilterReachCell, kZeros, 2, quad);
    }
    Blur(frame, targets, workA, workB, 1.f, 0.f, 0, quad);
    Blur(frame, targets, workB, workA, 0.f, 1.f, 1, quad);
    Blur(frame, targets, workA, workB, 1.f, 0.f, 0, quad);
    Blur(frame, targets, workB, targets.coefficients[targets.coefficientCurrent ^ 1], 0.f, 1.f, 2, quad);
    targets.coefficientCurrent ^= 1;
    targets.coefficientHistoryValid = true;
}

void SmoothingFilters::Blur(const BeautyFrame& frame, const FaceSlotTargets& targets, const RenderTarget& source,
                            const RenderTarget& destination, float dirX, float dirY, int mode,
                            const ScreenQuad& quad) const {
    const RenderTarget& history = targets.CoefficientsCurrent();
    BeginPass(destination, kFilterRes, kFilterRes * frame.facesToDraw, false);
    ScopedShaderBinding shader(blur_.Id());
    ScopedTextureBinding faceTable(0, frame.faces.faceTable);
    ScopedTextureBinding src0(1, source.Texture(0));
    ScopedTextureBinding src1(2, source.Texture(1));
    ScopedTextureBinding hist0(3, history.Texture(0));
    ScopedTextureBinding hist1(4, history.Texture(1));
    ScopedTextureBinding motion(5, targets.raster.Texture(1));
    ScopedTextureBinding reach(6, targets.reach.Texture(0));
    glUniform1i(blur_.UniformLocation("FaceT"), 0);
    glUniform1i(blur_.UniformLocation("Reach"), 6);
    glUniform1i(blur_.UniformLocation("Src0"), 1);
    glUniform1i(blur_.UniformLocation("Src1"), 2);
    glUniform1i(blur_.UniformLocation("Hist0"), 3);
    glUniform1i(blur_.UniformLocation("Hist1"), 4);
    glUniform1i(blur_.UniformLocation("Ras1"), 5);
    glUniform1i(blur_.UniformLocation("B"), targets.slots);
    glUniform2f(blur_.UniformLocation("Dir"), dirX, dirY);
    glUniform1f(blur_.UniformLocation("Bs"), float(kFilterRes));
    glUniform1f(blur_.UniformLocation("Sigma"), frame.settings.sigma);
    glUniform1f(blur_.UniformLocation("Eps"), frame.settings.eps);
    glUniform1f(blur_.UniformLocation("Res"), float(kTileRes));
    glUniform1f(blur_.UniformLocation("Keep"), frame.settings.keep);
    glUniform1f(blur_.UniformLocation("Fps"), frame.fps);
    glUniform1i(blur_.UniformLocation("HistOk"), targets.coefficientHistoryValid ? 1 : 0);
    glUniform1i(blur_.UniformLocation("Mode"), mode);
    // Out of reach: an empty slot's sums, or coefficients that keep the picture.
    const float keepPicture[2][4] = {{1.f, 1.f, 1.f, 0.f}, {0.f, 0.f, 0.f, 0.f}};
    DrawOnReachCells(blur_, frame.facesToDraw, kFilterReachCell, mode == 0 ? kZeros : keepPicture, 2, quad);
}

void SmoothingFilters::Reference(const BeautyFrame& frame, const FaceSlotTargets& targets,
                                 const RegionMaskTextures& masks, const ScreenQuad& quad) const {
    const RenderTarget& refA = targets.reference[0];
    const RenderTarget& refB = targets.reference[1];
    BeginPass(refA, kReferenceRes, kReferenceRes * frame.facesToDraw);
    {
        ScopedShaderBinding shader(referenceSums_.Id());
        ScopedTextureBinding faceTable(0, frame.faces.faceTable);
        ScopedTextureBinding den(1, targets.DenoiseCurrent().Texture(0));
        ScopedTextureBinding regions(2, targets.raster.Texture(0));
        ScopedTextureBinding mask(3, masks.mask0);
        glUniform1i(referenceSums_.UniformLocation("FaceT"), 0);
        glUniform1i(referenceSums_.UniformLocation("Den"), 1);
        glUniform1i(referenceSums_.UniformLocation("Ras0"), 2);
        glUniform1i(referenceSums_.UniformLocation("Mask0"), 3);
        glUniform1i(referenceSums_.UniformLocation("B"), targets.slots);
        glUniform1f(referenceSums_.UniformLocation("Res"), float(kTileRes));
        quad.Draw();
    }
    const RenderTarget* runs[2][2] = {{&refA, &refB}, {&refB, &refA}};
    for (int run = 0; run < 2; ++run) {
        BeginPass(*runs[run][1], kReferenceRes, kReferenceRes * frame.facesToDraw);
        ScopedShaderBinding shader(referenceBlur_.Id());
        ScopedTextureBinding faceTable(0, frame.faces.faceTable);
        ScopedTextureBinding src(1, runs[run][0]->Texture(0));
        glUniform1i(referenceBlur_.UniformLocation("FaceT"), 0);
        glUniform1i(referenceBlur_.UniformLocation("Src0"), 1);
        glUniform1i(referenceBlur_.UniformLocation("B"), targets.slots);
        glUniform2f(referenceBlur_.UniformLocation("Dir"), run == 0 ? 1.f : 0.f, run == 0 ? 0.f : 1.f);
        glUniform1f(referenceBlur_.UniformLocation("Bs"), float(kReferenceRes));
        glUniform1f(referenceBlur_.UniformLocation("Sigma"), kReferenceSigma);
        quad.Draw();
    }
}
