#include "beauty/skin_model.h"

#include <cmath>

#include "beauty/reach_cells_draw.h"
#include "beauty/shader_sources.h"
#include "glsl_sources.h"
#include "gpu/pass.h"
#include "gpu/scoped_bindings.h"

bool SkinModel::Build() {
    const std::string& vertex = ScreenQuadVertexSource();
    const std::string picture = SlotPreludeSource() + PicturePreludeSource();
    const std::string lips = std::string(glsl::beauty_lip_outline) + glsl::beauty_lip_axis;
    return denoise_.Build(ReachCellsVertexSource(),
                          picture + glsl::beauty_reach_test + glsl::beauty_tile_sample + glsl::beauty_tile_denoise) &&
           statistics_.Build(vertex, picture + lips + glsl::beauty_skin_statistics) &&
           update_.Build(vertex, SlotPreludeSource() + glsl::beauty_lip_axis + glsl::beauty_skin_model_update);
}

void SkinModel::Release() {
    denoise_.Release();
    statistics_.Release();
    update_.Release();
}

void SkinModel::Denoise(const BeautyFrame& frame, FaceSlotTargets& targets, const ScreenQuad& quad) const {
    const RenderTarget& history = targets.DenoiseCurrent();
    const RenderTarget& target = targets.denoise[targets.denoiseCurrent ^ 1];
    BeginPass(target, kTileRes, kTileRes * frame.facesToDraw, false);
    {
        ScopedShaderBinding shader(denoise_.Id());
        ScopedTextureBinding host(0, frame.host);
        ScopedTextureBinding faceTable(1, frame.faces.faceTable);
        ScopedTextureBinding motion(2, targets.raster.Texture(1));
        ScopedTextureBinding previous(3, history.Texture(0));
        ScopedTextureBinding skin(4, targets.SkinModelCurrent().Texture(0));
        ScopedTextureBinding reach(5, targets.reach.Texture(0));
        glUniform1i(denoise_.UniformLocation("Host"), 0);
        glUniform1i(denoise_.UniformLocation("Reach"), 5);
        glUniform1i(denoise_.UniformLocation("FaceT"), 1);
        glUniform1i(denoise_.UniformLocation("Ras1"), 2);
        glUniform1i(denoise_.UniformLocation("Hist"), 3);
        glUniform1i(denoise_.UniformLocation("SkinT"), 4);
        glUniform2f(denoise_.UniformLocation("MaxUV"), frame.maxUV[0], frame.maxUV[1]);
        glUniform2f(denoise_.UniformLocation("ImgSize"), frame.imgSize[0], frame.imgSize[1]);
        glUniform1i(denoise_.UniformLocation("B"), targets.slots);
        glUniform1f(denoise_.UniformLocation("Res"), float(kTileRes));
        glUniform1f(denoise_.UniformLocation("Stab"), frame.settings.stab);
        glUniform1i(denoise_.UniformLocation("HistOk"), targets.denoiseHistoryValid ? 1 : 0);
        glUniform1f(denoise_.UniformLocation("Fps"), frame.fps);
        const float outOfReach[2][4] = {{0.f, 0.f, 0.f, 0.f}, {0.f, 0.f, 0.f, -1.f}};  // "DenT", "RawT"
        DrawOnReachCells(denoise_, frame.facesToDraw, kReachCell, outOfReach, 2, quad);
    }
    targets.denoiseCurrent ^= 1;
    targets.denoiseHistoryValid = true;
    targets.framesSinceUpdate += 1;
}

bool SkinModel::UpdateDue(const BeautyFrame& frame, const FaceSlotTargets& targets) {
    if (!targets.modelExists) return true;
    return !frame.faces.repeatPredicted && (frame.faces.detectionApplied || targets.framesSinceUpdate > 3);
}

void SkinModel::Update(const BeautyFrame& frame, FaceSlotTargets& targets, const RegionMaskTextures& masks,
                       const ScreenQuad& quad) const {
    const RenderTarget& den = targets.DenoiseCurrent();
    BeginPass(targets.statistics, kStatisticsRes, kStatisticsRes * frame.facesToDraw);
    {
        ScopedShaderBinding shader(statistics_.Id());
        ScopedTextureBinding host(0, frame.host);
        ScopedTextureBinding faceTable(1, frame.faces.faceTable);
        ScopedTextureBinding denoised(2, den.Texture(0));
        ScopedTextureBinding raw(3, den.Texture(1));
        ScopedTextureBinding regions(4, targets.raster.Texture(0));
        ScopedTextureBinding mask(5, masks.mask1);
        ScopedTextureBinding landmarks(6, frame.faces.landmarks);
        ScopedTextureBinding skin(7, targets.modelExists ? targets.SkinModelCurrent().Texture(0) : 0);
        glUniform1i(statistics_.UniformLocation("Host"), 0);
        glUniform1i(statistics_.UniformLocation("FaceT"), 1);
        glUniform1i(statistics_.UniformLocation("Den"), 2);
        glUniform1i(statistics_.UniformLocation("RawT"), 3);
        glUniform1i(statistics_.UniformLocation("Ras0"), 4);
        glUniform1i(statistics_.UniformLocation("Mask1"), 5);
        glUniform1i(statistics_.UniformLocation("LmT"), 6);
        glUniform1i(statistics_.UniformLocation("SkinT"), 7);
        glUniform2f(statistics_.UniformLocation("MaxUV"), frame.maxUV[0], frame.maxUV[1]);
        glUniform2f(statistics_.UniformLocation("ImgSize"), frame.imgSize[0], frame.imgSize[1]);
        glUniform1i(statistics_.UniformLocation("B"), targets.slots);
        glUniform1f(statistics_.UniformLocation("Res"), float(kTileRes));
        quad.Draw();
    }

    // Right after an instance's first model the counter may be zero or below
    // (staggering between instances); such an update takes the plain per-frame share.
    const int32_t n = targets.framesSinceUpdate;
    const float rate = n >= 1 ? 1.f - std::pow(0.88f, float(n)) : 0.12f;
    const RenderTarget& target = targets.skinModel[targets.modelCurrent ^ 1];
    BeginPass(target, kSkinModelTexels, frame.facesToDraw);
    {
        ScopedShaderBinding shader(update_.Id());
        ScopedTextureBinding faceTable(0, frame.faces.faceTable);
        ScopedTextureBinding sum0(1, targets.statistics.Texture(0));
        ScopedTextureBinding sum1(2, targets.statistics.Texture(1));
        ScopedTextureBinding sum2(3, targets.statistics.Texture(2));
        ScopedTextureBinding previous(4, targets.SkinModelCurrent().Texture(0));
        ScopedTextureBinding sum3(5, targets.statistics.Texture(3));
        glUniform1i(update_.UniformLocation("FaceT"), 0);
        glUniform1i(update_.UniformLocation("Sum0"), 1);
        glUniform1i(update_.UniformLocation("Sum1"), 2);
        glUniform1i(update_.UniformLocation("Sum2"), 3);
        glUniform1i(update_.UniformLocation("Prev"), 4);
        glUniform1i(update_.UniformLocation("Sum3"), 5);
        glUniform1i(update_.UniformLocation("B"), targets.slots);
        glUniform1i(update_.UniformLocation("PrevOk"), targets.modelExists ? 1 : 0);
        glUniform1f(update_.UniformLocation("Rate"), rate);
        quad.Draw();
    }
    const bool first = !targets.modelExists;
    targets.modelCurrent ^= 1;
    targets.modelExists = true;
    targets.framesSinceUpdate = first ? -(frame.instanceSlot % 4) : 0;
}
