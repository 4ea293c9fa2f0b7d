/*
 * Builds the single program that puts the finished face together and draws it over the picture
 * already in the bound framebuffer. Create joins the shader pieces of both stages, and Draw hands
 * the program the maps of the earlier passes as textures, sets the frame's settings as uniforms
 * and issues one draw call for all faces. Draw only reads the atlases, so the face passes of the
 * same frame have to run before it.
 */
#include "beauty/beauty_composite.h"

#include <cmath>

#include "beauty/makeup_uniforms.h"
#include "beauty/shader_sources.h"
#include "body/body_skin_source.h"
#include "beauty/twin_cut.h"
#include "glsl_sources.h"
#include "gpu/gl.h"
#include "gpu/pass.h"
#include "gpu/render_target.h"
#include "gpu/scoped_bindings.h"
#include "gpu/screen_quad.h"

namespace {
// The composite's texture units, the widest pass's: each sampler below sits
// on the unit its constant names.
enum CompositeUnit : int32_t {
    // The names count up from 0 and serve as indices into the sampler array too, so
    // kCompositeUnits has to stay last: its value, 18, is the number of samplers and sizes that
    // array.
    kHostUnit = 0, kBodyMaskUnit, kBodyAUnit, kBodyBUnit, kSkinUnit, kTwinUnit, kFaceUnit, kRegionsUnit,
    kDenoisedUnit, kRawUnit, kCoefficientAUnit, kCoefficientBUnit, kReferenceUnit, kMaskArrayUnit, kMakeupUnit,
    kLandmarksUnit, kWarpUnit, kCellsUnit, kCompositeUnits
};
// Side of the destination cells the composite is drawn on, in pixels.
constexpr int32_t kCompositeCell = 16;
}  // namespace

bool BeautyComposite::Create(const ShaderSource& twinGuardSource, const ShaderSource& bodySkinSource) {
    // Both stages start with the same prelude. GLSL needs a name declared before its use, so the
    // order in which the pieces are joined matters, with each stage's main piece at the end.
    const ShaderSource prelude = SlotPreludeSource() + PicturePreludeSource();
    const ShaderSource vertex = prelude + twinGuardSource + glsl::gpu_cell_grid_vertex + glsl::body_body_info_vertex +
                                glsl::beauty_destination_tile + glsl::beauty_composite_vertex;
    // The composite's inputs, then one piece an effect, then the main that puts them together.
    const ShaderSource fragment =
        prelude + bodySkinSource + glsl::beauty_warp_lookup + glsl::beauty_lip_outline + glsl::beauty_makeup +
        glsl::beauty_destination_tile + glsl::beauty_composite_inputs + glsl::beauty_edge_keeping_average + glsl::beauty_composite_denoise +
        glsl::beauty_body_ring + glsl::beauty_pouch_fold_lift + glsl::beauty_eye_brightening +
        glsl::beauty_tooth_whitening + glsl::beauty_mesh_overlay + glsl::beauty_composite;
    return program_.Create(WithBodyInfoFlat(vertex), WithBodyInfoFlat(fragment));
}

void BeautyComposite::Release() { program_.Release(); }

void BeautyComposite::Draw(const BeautyFrame& frame, const FaceSlotTargets& targets,
                           const RegionMaskTextures& masks, const FaceMesh& mesh,
                           const CompositeTarget& destination, bool wholeTiles) const {
    if (frame.facesToDraw < 1) return;
    const BeautySettings& s = frame.settings;
    PassSampler samplers[kCompositeUnits] = {};
    samplers[kHostUnit] = {"Host", frame.host};
    samplers[kBodyMaskUnit] = {"BodyM", destination.body.mask};
    samplers[kBodyAUnit] = {"BodyA", destination.body.coefficientA};
    samplers[kBodyBUnit] = {"BodyB", destination.body.coefficientB};
    // Texture 0 stands in for an input that does not exist this frame: here the skin model before
    // its first update, below the twin texture with its guard off.
    samplers[kSkinUnit] = {"SkinT", targets.modelExists ? targets.SkinModelCurrent().Texture(0) : 0};
    samplers[kTwinUnit] = {"TwinM", destination.twinGuard != 0 ? destination.twinTexture : 0};
    samplers[kFaceUnit] = {"FaceT", frame.faces.faceTable};
    samplers[kRegionsUnit] = {"Ras0", targets.raster.Texture(0)};
    // The denoised and the raw picture are two textures of one target, so both come from the same
    // denoise pass.
    samplers[kDenoisedUnit] = {"DenT", targets.DenoiseCurrent().Texture(0)};
    samplers[kRawUnit] = {"RawT", targets.DenoiseCurrent().Texture(1)};
    samplers[kCoefficientAUnit] = {"CoefA", targets.CoefficientsCurrent().Texture(0)};
    samplers[kCoefficientBUnit] = {"CoefB", targets.CoefficientsCurrent().Texture(1)};
    samplers[kReferenceUnit] = {"RefT", targets.reference[0].Texture(0)};
    samplers[kMaskArrayUnit] = {"MaskA", masks.maskArray, true};
    samplers[kMakeupUnit] = {"MakeupT", masks.makeup};
    samplers[kLandmarksUnit] = {"LmT", frame.faces.landmarks};
    // The warp raster is drawn only while a shape control is on. At other times its texture may
    // hold an earlier frame's warp, so it is not bound, and "UseWarp" below carries the same flag
    // to the shader.
    samplers[kWarpUnit] = {"WarpT", frame.shape.useWarp != 0 ? targets.warp.Texture(0) : 0};
    samplers[kCellsUnit] = {"Cells", targets.reachCells.Texture(0)};
    Pass pass(program_, samplers, kCompositeUnits);
    // No vertex attributes are read, but a core profile still requires a vertex array to be bound
    // for drawing.
    ScopedVAOBinding array(mesh.EmptyArray());

    // The atlas rows, not the number of faces drawn: the atlas may hold more bands than there are
    // faces.
    pass.Int("B", targets.rows);
    pass.Vec2("ImgSize", frame.imgSize[0], frame.imgSize[1]);
    pass.Vec2("MaxUV", frame.maxUV[0], frame.maxUV[1]);
    pass.Vec4("Vp", destination.viewport[0], destination.viewport[1], destination.viewport[2],
              destination.viewport[3]);
    pass.Float("Blur", s.blur);
    pass.Float("TexKeep", s.texKeep);
    pass.Float("Sharpen", s.sharpen);
    pass.Float("ColorL", s.color);
    pass.Float("RedL", s.red);
    pass.Float("Threed", s.threed);
    pass.Float("EyeBright", s.eyeBright);
    pass.Float("Tooth", s.tooth);
    pass.Float("Pouch", s.pouch);
    pass.Float("Naso", s.naso);
    pass.Float("FpsC", frame.fps);
    pass.Int("ShowMesh", s.showMesh);
    // Point sprites over the cells where a face pixel can be kept; one quad
    // a tile for the reference, or where the context's points are too small.
    const bool points = !wholeTiles && ScreenQuad::PointsReach(kCompositeCell);
    // The vertex stage has to lay out its vertices for the draw call chosen below, so both follow
    // the same flag.
    pass.Int("Points", points ? 1 : 0);
    pass.Int("CellSide", kCompositeCell);
    pass.Int("UseWarp", frame.shape.useWarp);
    pass.Int("TwinGuard", destination.twinGuard);
    pass.Float("TwinCut", kTwinCut);
    SetBodyUniforms(pass, destination.body);
    SetMakeupUniforms(pass, s.makeup);

    pass.BeginOnBound();
    if (points) {
        // Rounding up keeps the partly covered cells at the edges: a 1920 x 1080 viewport gives
        // 120 columns and, from 67.5, 68 rows.
        const int32_t columns = int32_t(std::ceil(destination.viewport[2] / float(kCompositeCell)));
        const int32_t rows = int32_t(std::ceil(destination.viewport[3] / float(kCompositeCell)));
        // Whole sprites can stick out of the destination, as 68 rows of 16 pixels make 1088 for a
        // height of 1080; the scissor cuts off the excess.
        const ScopedScissor scissor(destination.viewport);
        // One point per cell and face: two faces on 120 x 68 cells make 16320 points.
        DrawPointSprites(frame.facesToDraw * columns * rows);
    } else {
        glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, frame.facesToDraw);
    }
}
