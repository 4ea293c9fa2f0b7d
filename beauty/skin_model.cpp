/*
 * Steadies each face's tile over time and learns a skin model from the result. Both results live
 * in pairs of targets, where the current member is read as history while the other is written, and
 * the index flips afterwards. Update reads the current denoise member, so Denoise has to run
 * before it in a frame. The pair indices, history flags and frame counter are kept in
 * FaceSlotTargets; this class holds just the programs. The counter links the two steps: Denoise
 * raises it, and Update turns it into a learning rate and resets it.
 */
#include "beauty/skin_model.h"

#include <cmath>

#include "beauty/reach_cells_draw.h"
#include "beauty/shader_sources.h"
#include "glsl_sources.h"
#include "gpu/pass.h"

bool SkinModel::Create() {
    const ShaderSource vertex = ScreenQuadVertexSource();
    const ShaderSource picture = SlotPreludeSource() + PicturePreludeSource();
    const ShaderSource lips = ShaderSource{glsl::beauty_lip_outline, glsl::beauty_lip_axis};
    // The denoise takes the reach-cell vertex stage because DrawOnReachCells draws it; the other
    // two cover their viewport with a quad. The chain stops at the first program that fails.
    return denoise_.Create(ReachCellsVertexSource(),
                          picture + glsl::beauty_reach_test + glsl::beauty_tile_sample + glsl::beauty_tile_denoise) &&
           statistics_.Create(vertex, picture + lips + glsl::beauty_skin_statistics) &&
           update_.Create(vertex, SlotPreludeSource() + glsl::beauty_lip_axis + glsl::beauty_skin_model_update);
}

void SkinModel::Release() {
    denoise_.Release();
    statistics_.Release();
    update_.Release();
}

void SkinModel::Denoise(const BeautyFrame& frame, FaceSlotTargets& targets, const ScreenQuad& quad) const {
    const RenderTarget& history = targets.DenoiseCurrent();
    // Index ^ 1 is the other member of the pair. Writing the member bound as "Hist" would be a
    // feedback loop, which GL leaves undefined.
    const RenderTarget& target = targets.denoise[targets.denoiseCurrent ^ 1];
    {
        Pass pass(denoise_, {{"Host", frame.host},
                             {"FaceT", frame.faces.faceTable},
                             {"Ras1", targets.raster.Texture(1)},
                             {"Hist", history.Texture(0)},
                             {"SkinT", targets.SkinModelCurrent().Texture(0)},
                             {"Reach", targets.reach.Texture(0)}});
        pass.Vec2("MaxUV", frame.maxUV[0], frame.maxUV[1]);
        pass.Vec2("ImgSize", frame.imgSize[0], frame.imgSize[1]);
        pass.Int("B", targets.rows);
        pass.Float("Res", float(kTileRes));
        pass.Float("Stab", frame.settings.stab);
        pass.Int("HistOk", targets.denoiseHistoryValid ? 1 : 0);
        pass.Float("Fps", frame.fps);
        // Row k clears colour attachment k, so the rows must stay in the target's attachment
        // order.
        const float outOfReach[2][4] = {{0.f, 0.f, 0.f, 0.f}, {0.f, 0.f, 0.f, -1.f}};  // "DenT", "RawT"
        // False leaves the clear out, since DrawOnReachCells clears to its own values. Faces are
        // stacked vertically: three faces make a viewport 3 * kTileRes high.
        pass.Begin(target, kTileRes, kTileRes * frame.facesToDraw, false);
        DrawOnReachCells(pass, frame.facesToDraw, kReachCell, outOfReach, 2, quad);
    }
    // Flipped after the draw, so that later passes asking for DenoiseCurrent() get this frame's
    // tile.
    targets.denoiseCurrent ^= 1;
    targets.denoiseHistoryValid = true;
    targets.framesSinceUpdate += 1;
}

bool SkinModel::UpdateDue(const BeautyFrame& frame, const FaceSlotTargets& targets) {
    // Without a model the update is due at once, whatever the counter or the face data say.
    // Otherwise repeatPredicted holds it back even when a detection was applied; with neither flag
    // set it falls due when the counter reaches 4.
    if (!targets.modelExists) return true;
    return !frame.faces.repeatPredicted && (frame.faces.detectionApplied || targets.framesSinceUpdate > 3);
}

void SkinModel::Update(const BeautyFrame& frame, int32_t modelSlots, FaceSlotTargets& targets,
                       const RegionMaskTextures& masks, const ScreenQuad& quad) const {
    const RenderTarget& den = targets.DenoiseCurrent();
    {
        // Before the first update the model target holds nothing learnt, so texture 0 is bound in
        // its place.
        Pass pass(statistics_, {{"Host", frame.host},
                                {"FaceT", frame.faces.faceTable},
                                {"Den", den.Texture(0)},
                                {"RawT", den.Texture(1)},
                                {"Ras0", targets.raster.Texture(0)},
                                {"Mask1", masks.mask1},
                                {"LmT", frame.faces.landmarks},
                                {"SkinT", targets.modelExists ? targets.SkinModelCurrent().Texture(0) : 0}});
        pass.Vec2("MaxUV", frame.maxUV[0], frame.maxUV[1]);
        pass.Vec2("ImgSize", frame.imgSize[0], frame.imgSize[1]);
        pass.Int("B", targets.rows);
        pass.Float("Res", float(kTileRes));
        pass.Draw(targets.statistics, kStatisticsRes, kStatisticsRes * frame.facesToDraw, quad);
    }

    // Right after an instance's first model the counter may be zero or below
    // (staggering between instances); such an update takes the plain per-frame share.
    const int32_t n = targets.framesSinceUpdate;
    // Makes one update after n frames weigh as much as n updates of 0.12 each: n = 1 gives 1 -
    // 0.88 = 0.12, n = 4 gives 1 - 0.88^4, about 0.40.
    const float rate = n >= 1 ? 1.f - std::pow(0.88f, float(n)) : 0.12f;
    const RenderTarget& target = targets.skinModel[targets.modelCurrent ^ 1];
    {
        Pass pass(update_, {{"FaceT", frame.faces.faceTable},
                            {"Sum0", targets.statistics.Texture(0)},
                            {"Sum1", targets.statistics.Texture(1)},
                            {"Sum2", targets.statistics.Texture(2)},
                            {"Prev", targets.SkinModelCurrent().Texture(0)},
                            {"Sum3", targets.statistics.Texture(3)}});
        pass.Int("B", targets.rows);
        // Tells the shader whether "Prev" holds a model; the texture is bound either way.
        pass.Int("PrevOk", targets.modelExists ? 1 : 0);
        pass.Float("Rate", rate);
        pass.Draw(target, kSkinModelTexels, modelSlots, quad);
    }
    // Read before modelExists is set below, or the first update could not be told apart.
    const bool first = !targets.modelExists;
    targets.modelCurrent ^= 1;
    targets.modelExists = true;
    // After the first model the counter starts at 0, -1, -2 or -3 by instance slot, slot 4 being 0
    // again. With no detection applied, slot 0 then reaches 4 after four frames and slot 3 after
    // seven, which spreads the updates of instances that started together.
    targets.framesSinceUpdate = first ? -(frame.instanceSlot % 4) : 0;
}
