#include "beauty/beauty_composite.h"

#include <cmath>

#include "beauty/makeup_uniforms.h"
#include "beauty/shader_sources.h"
#include "body/body_skin_source.h"
#include "beauty/twin_cut.h"
#include "glsl_sources.h"
#include "gpu/gl.h"
#include "gpu/pass_cost.h"
#include "gpu/render_target.h"
#include "gpu/scoped_bindings.h"
#include "gpu/screen_quad.h"

namespace {
// Units 0..5 as in the output pass: Host, BodyM, BodyA, BodyB, SkinT, TwinM.
enum Unit {
    kHost = 0, kBodyM, kBodyA, kBodyB, kSkin, kTwin, kFace, kRas0, kDen, kRaw, kCoefA, kCoefB, kRef, kMaskA,
    kMakeup, kLandmarks, kWarp, kCells, kUnitCount
};
// Side of the destination cells the composite is drawn on, in pixels.
constexpr int32_t kCompositeCell = 16;
}  // namespace

bool BeautyComposite::Build(const std::string& twinGuardSource, const std::string& bodySkinSource) {
    const std::string prelude = SlotPreludeSource() + PicturePreludeSource();
    const std::string vertex = prelude + twinGuardSource + glsl::gpu_cell_grid_vertex + glsl::body_body_info_vertex +
                               glsl::beauty_destination_tile + glsl::beauty_composite_vertex;
    const std::string fragment = prelude + bodySkinSource + glsl::beauty_warp_lookup + glsl::beauty_lip_outline +
                                 glsl::beauty_makeup + glsl::beauty_destination_tile + glsl::beauty_composite;
    return program_.Build(WithBodyInfoFlat(vertex), WithBodyInfoFlat(fragment));
}

void BeautyComposite::Release() { program_.Release(); }

void BeautyComposite::Draw(const BeautyFrame& frame, const FaceSlotTargets& targets,
                           const RegionMaskTextures& masks, const FaceMesh& mesh,
                           const CompositeTarget& destination, bool wholeTiles) const {
    if (frame.facesToDraw < 1) return;
    const BeautySettings& s = frame.settings;
    ScopedShaderBinding shader(program_.Id());
    ScopedVAOBinding array(mesh.EmptyArray());
    const uint32_t textures[kUnitCount] = {
        frame.host, destination.body.mask, destination.body.coefficientA, destination.body.coefficientB,
        targets.modelExists ? targets.SkinModelCurrent().Texture(0) : 0,
        destination.twinGuard != 0 ? destination.twinTexture : 0, frame.faces.faceTable,
        targets.raster.Texture(0), targets.DenoiseCurrent().Texture(0), targets.DenoiseCurrent().Texture(1),
        targets.CoefficientsCurrent().Texture(0), targets.CoefficientsCurrent().Texture(1),
        targets.reference[0].Texture(0), 0, masks.makeup, frame.faces.landmarks,
        frame.shape.useWarp != 0 ? targets.warp.Texture(0) : 0, targets.reachCells.Texture(0)};
    for (int unit = 0; unit < kUnitCount; ++unit) {
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_2D, textures[unit]);
    }
    glActiveTexture(GL_TEXTURE0 + kMaskA);
    glBindTexture(GL_TEXTURE_2D_ARRAY, masks.maskArray);
    glActiveTexture(GL_TEXTURE0);

    glUniform1i(program_.UniformLocation("Host"), kHost);
    glUniform1i(program_.UniformLocation("SkinT"), kSkin);
    glUniform1i(program_.UniformLocation("TwinM"), kTwin);
    glUniform1i(program_.UniformLocation("FaceT"), kFace);
    glUniform1i(program_.UniformLocation("Ras0"), kRas0);
    glUniform1i(program_.UniformLocation("DenT"), kDen);
    glUniform1i(program_.UniformLocation("RawT"), kRaw);
    glUniform1i(program_.UniformLocation("CoefA"), kCoefA);
    glUniform1i(program_.UniformLocation("CoefB"), kCoefB);
    glUniform1i(program_.UniformLocation("RefT"), kRef);
    glUniform1i(program_.UniformLocation("MaskA"), kMaskA);
    glUniform1i(program_.UniformLocation("MakeupT"), kMakeup);
    glUniform1i(program_.UniformLocation("LmT"), kLandmarks);
    glUniform1i(program_.UniformLocation("B"), targets.slots);
    glUniform2f(program_.UniformLocation("ImgSize"), frame.imgSize[0], frame.imgSize[1]);
    glUniform2f(program_.UniformLocation("MaxUV"), frame.maxUV[0], frame.maxUV[1]);
    glUniform4f(program_.UniformLocation("Vp"), destination.viewport[0], destination.viewport[1],
                destination.viewport[2], destination.viewport[3]);
    glUniform1f(program_.UniformLocation("Blur"), s.blur);
    glUniform1f(program_.UniformLocation("TexKeep"), s.texKeep);
    glUniform1f(program_.UniformLocation("Sharpen"), s.sharpen);
    glUniform1f(program_.UniformLocation("ColorL"), s.color);
    glUniform1f(program_.UniformLocation("RedL"), s.red);
    glUniform1f(program_.UniformLocation("Threed"), s.threed);
    glUniform1f(program_.UniformLocation("EyeBright"), s.eyeBright);
    glUniform1f(program_.UniformLocation("Tooth"), s.tooth);
    glUniform1f(program_.UniformLocation("Pouch"), s.pouch);
    glUniform1f(program_.UniformLocation("Naso"), s.naso);
    glUniform1f(program_.UniformLocation("FpsC"), frame.fps);
    glUniform1i(program_.UniformLocation("ShowMesh"), s.showMesh);
    glUniform1i(program_.UniformLocation("WarpT"), kWarp);
    glUniform1i(program_.UniformLocation("Cells"), kCells);
    // Point sprites over the cells where a face pixel can be kept; one quad
    // a tile for the reference, or where the context's points are too small.
    const bool points = !wholeTiles && ScreenQuad::PointsReach(kCompositeCell);
    glUniform1i(program_.UniformLocation("Points"), points ? 1 : 0);
    glUniform1i(program_.UniformLocation("CellSide"), kCompositeCell);
    glUniform1i(program_.UniformLocation("UseWarp"), frame.shape.useWarp);
    glUniform1i(program_.UniformLocation("TwinGuard"), destination.twinGuard);
    glUniform1f(program_.UniformLocation("TwinCut"), kTwinCut);
    SetBodyUniforms(program_, kBodyM, destination.body);
    SetMakeupUniforms(program_, s.makeup);

    PassCostMark();
    if (points) {
        const int32_t columns = int32_t(std::ceil(destination.viewport[2] / float(kCompositeCell)));
        const int32_t rows = int32_t(std::ceil(destination.viewport[3] / float(kCompositeCell)));
        const ScopedScissor scissor(destination.viewport);
        DrawPointSprites(frame.facesToDraw * columns * rows);
    } else {
        glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, frame.facesToDraw);
    }

    glActiveTexture(GL_TEXTURE0 + kMaskA);
    glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
    UnbindTextureUnits(kUnitCount);
}
