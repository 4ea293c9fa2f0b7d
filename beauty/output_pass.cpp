#include "beauty/output_pass.h"

#include <algorithm>
#include <cmath>

#include "beauty/shader_sources.h"
#include "body/body_skin_source.h"
#include "beauty/twin_cut.h"
#include "glsl_sources.h"
#include "gpu/gl.h"
#include "gpu/pass.h"
#include "gpu/scoped_keep.h"
#include "gpu/scoped_bindings.h"
#include "gpu/texture_blit.h"

namespace {
// Side of a cell of the output grid, in destination pixels: the cells around
// a person hug the person (at 16 pixels the full program drew a sixth more
// fragments), and the marks pass stays at about 15,000 short scans at HD.
// (Drawn as strips of two triangles, cells this small would cost a rasteriser
// that shades whole blocks a quarter more along their diagonals; the full
// program's cells are point sprites where the context draws them this large.)
constexpr int32_t kOutputCell = 8;

ShaderSource CellDefine() { return ShaderSource().Define("OUTPUT_CELL", kOutputCell); }
}  // namespace

bool OutputPass::Create(const ShaderSource& twinGuardSource, const ShaderSource& bodySkinSource) {
    pointCells_ = ScreenQuad::PointsReach(kOutputCell);
    const ShaderSource prelude = SlotPreludeSource() + PicturePreludeSource();
    const ShaderSource cellVertex = prelude + glsl::gpu_cell_grid_vertex + glsl::beauty_output_cell_vertex;
    const ShaderSource fullVertex = WithBodyInfoFlat(prelude + glsl::gpu_cell_grid_vertex +
                                                    glsl::body_body_info_vertex + glsl::beauty_output_cell_vertex);
    return program_.Create(fullVertex, WithBodyInfoFlat(prelude + bodySkinSource + twinGuardSource +
                                                       glsl::beauty_output_pixel + glsl::beauty_edge_keeping_average +
                                                       glsl::beauty_output_pass)) &&
           copy_.Create(ScreenQuadVertexSource(), prelude + glsl::beauty_output_pixel + glsl::beauty_output_copy) &&
           cellCopy_.Create(cellVertex, prelude + glsl::beauty_output_pixel + glsl::beauty_output_copy) &&
           cellMarks_.Create(ScreenQuadVertexSource(), prelude + CellDefine() + bodySkinSource + twinGuardSource +
                                                          glsl::beauty_destination_tile + glsl::beauty_output_cells);
}

void OutputPass::Release() {
    program_.Release();
    copy_.Release();
    cellCopy_.Release();
    cellMarks_.Release();
    cells_.Release();
    cellColumns_ = cellRows_ = 0;
}

void OutputPass::Draw(const OutputPassInputs& in, const ScreenQuad& quad) {
    if (in.body.on == 0 || !MarkCells(in, quad)) {
        if (!CopyByBlit(in)) DrawCopy(in, quad);
        return;
    }
    const bool copied = !everyCell_ && CopyByBlit(in);
    {
        // No face tables here: "FaceT" gets an empty unit.
        Pass pass(program_, {{"Host", in.hostTexture},
                             {"BodyM", in.body.mask},
                             {"BodyA", in.body.coefficientA},
                             {"BodyB", in.body.coefficientB},
                             {"SkinT", in.skinModel},
                             {"TwinM", in.twinGuard != 0 ? in.twinTexture : 0},
                             {"FaceT", 0},
                             {"OutputCells", cells_.Texture()}});
        pass.Vec2("ImgSize", in.imgSize[0], in.imgSize[1]);
        pass.Vec2("MaxUV", in.maxUV[0], in.maxUV[1]);
        pass.Int("Exact", in.exact);
        pass.Int("ShowMesh", in.showMesh);
        pass.Int("NoiseRows", in.skinModel != 0 ? in.noiseRows : 0);
        pass.Int("TwinGuard", in.twinGuard);
        pass.Float("TwinCut", kTwinCut);
        SetBodyUniforms(pass, in.body);
        DrawCells(pass, in, quad, true);
    }

    if (everyCell_ || copied) return;
    Pass copy(cellCopy_, {{"Host", in.hostTexture}, {"OutputCells", cells_.Texture()}});
    copy.Vec2("ImgSize", in.imgSize[0], in.imgSize[1]);
    copy.Vec2("MaxUV", in.maxUV[0], in.maxUV[1]);
    copy.Int("Exact", in.exact);
    DrawCells(copy, in, quad, false);
}

// The grid over the destination viewport, one texel a cell.
bool OutputPass::MarkCells(const OutputPassInputs& in, const ScreenQuad& quad) {
    const int32_t columns = std::max(1, int32_t(std::ceil(in.viewport[2] / float(kOutputCell))));
    const int32_t rows = std::max(1, int32_t(std::ceil(in.viewport[3] / float(kOutputCell))));
    if (columns != cellColumns_ || rows != cellRows_) {
        cells_.Release();
        cellColumns_ = cellRows_ = 0;
        if (!cells_.Create(columns, rows, GL_RG8, false, 1)) return false;
        cellColumns_ = columns;
        cellRows_ = rows;
    }
    const ScopedKeep keep(kKeepTarget);
    {
        Pass pass(cellMarks_, {{"BodyM", in.body.mask},
                               {"BodyA", in.body.coefficientA},
                               {"BodyB", in.body.coefficientB},
                               {"FaceT", in.cover.faceTable},
                               {"ReachCells", in.cover.reachCells},
                               {"TwinM", in.twinGuard != 0 ? in.twinTexture : 0}});
        pass.Vec4("Vp", in.viewport[0], in.viewport[1], in.viewport[2], in.viewport[3]);
        pass.Vec2("ImgSize", in.imgSize[0], in.imgSize[1]);
        pass.Int("BodyOn", in.body.on);
        pass.Int("CoverFaces", in.cover.reachCells != 0 ? in.cover.faces : 0);
        pass.Int("B", in.cover.slots);
        pass.Int("TwinGuard", in.twinGuard);
        pass.Float("TwinCut", kTwinCut);
        pass.Draw(cells_, columns, rows, quad, false);
    }
    return true;
}

void OutputPass::DrawCells(const Pass& pass, const OutputPassInputs& in, const ScreenQuad& quad,
                           bool marked) const {
    pass.Vec4("Vp", in.viewport[0], in.viewport[1], in.viewport[2], in.viewport[3]);
    pass.Int("CellSide", kOutputCell);
    pass.Int("CellsMarked", marked ? 1 : 0);
    pass.Int("AllCells", everyCell_ ? 1 : 0);
    // The full program's cells as point sprites; the copy's as strips, since a
    // moved edge square would copy over a neighbour the full program drew.
    const bool points = marked && pointCells_;
    pass.Int("Points", points ? 1 : 0);
    pass.BeginOnBound();
    // A point's square moved inside at the viewport's edge must not leave it.
    const ScopedScissor scissor(in.viewport);
    quad.DrawCells(cellColumns_ * cellRows_, points);
}

bool OutputPass::CopyByBlit(const OutputPassInputs& in) const {
    if (in.exact != 1) return false;
    return BlitTextureExactly(in.hostTexture, int32_t(in.viewport[2]), int32_t(in.viewport[3]), int32_t(in.viewport[0]),
                              int32_t(in.viewport[1]));
}

void OutputPass::DrawCopy(const OutputPassInputs& in, const ScreenQuad& quad) const {
    Pass pass(copy_, {{"Host", in.hostTexture}});
    pass.Vec4("Vp", in.viewport[0], in.viewport[1], in.viewport[2], in.viewport[3]);
    pass.Vec2("ImgSize", in.imgSize[0], in.imgSize[1]);
    pass.Vec2("MaxUV", in.maxUV[0], in.maxUV[1]);
    pass.Int("Exact", in.exact);
    pass.BeginOnBound();
    quad.Draw();
}
