/*
 * Works out, in two passes at kReachRes per face, which cells of each face tile matter to later
 * passes. The first writes the cells from the region and warp rasters; the second reads them and
 * writes the reach.
 */
#include "beauty/face_reach.h"

#include "beauty/shader_sources.h"
#include "glsl_sources.h"
#include "gpu/pass.h"

bool FaceReach::Create() {
    const ShaderSource vertex = ScreenQuadVertexSource();
    // If the second program fails, the first stays until Release.
    return cells_.Create(vertex, SlotPreludeSource() + glsl::beauty_face_reach_cells) &&
           reach_.Create(vertex, SlotPreludeSource() + glsl::beauty_slot_gaussian_taps + glsl::beauty_face_reach);
}

void FaceReach::Release() {
    cells_.Release();
    reach_.Release();
}

void FaceReach::Draw(const BeautyFrame& frame, FaceSlotTargets& targets, const ScreenQuad& quad,
                     bool wholeTiles) const {
    // Only the bands of the faces drawn are covered, while "B" still gives the atlas's full row
    // count.
    const int32_t height = kReachRes * frame.facesToDraw;
    {
        const uint32_t warp = frame.shape.useWarp != 0 ? targets.warp.Texture(0) : 0;
        Pass pass(cells_, {{"FaceT", frame.faces.faceTable}, {"Ras0", targets.raster.Texture(0)}, {"WarpT", warp}});
        pass.Int("B", targets.rows);
        pass.Int("UseWarp", frame.shape.useWarp != 0 ? 1 : 0);
        pass.Draw(targets.reachCells, kReachRes, height, quad);
    }
    // Reads what the pass above wrote, so the two cannot change places.
    Pass pass(reach_, {{"FaceT", frame.faces.faceTable}, {"Cells", targets.reachCells.Texture(0)}});
    pass.Int("B", targets.rows);
    // The guided filter's own radius: the reach follows its taps exactly.
    pass.Float("Bs", float(kFilterRes));
    pass.Float("Sigma", frame.settings.sigma);
    pass.Float("Res", float(kTileRes));
    pass.Int("WholeTiles", wholeTiles ? 1 : 0);
    pass.Draw(targets.reach, kReachRes, height, quad);
}
