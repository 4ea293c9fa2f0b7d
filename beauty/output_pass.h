// The first of the two passes that write the visible picture: the host picture
// over the whole destination viewport, with whole-body skin where it applies.
#pragma once
#include <cstdint>
#include <string>

#include "beauty/body_skin_inputs.h"
#include "beauty/composite_cover.h"
#include "beauty/shader_sources.h"
#include "gpu/pass.h"
#include "gpu/render_target.h"
#include "gpu/screen_quad.h"
#include "gpu/shader_program.h"

struct OutputPassInputs {
    uint32_t hostTexture = 0;
    float viewport[4] = {0, 0, 0, 0};   // destination rectangle "Vp"
    float imgSize[2] = {0, 0};
    float maxUV[2] = {1, 1};
    int32_t exact = 0;
    int32_t showMesh = 0;
    uint32_t skinModel = 0;              // 0 while no skin model exists
    int32_t noiseRows = 0;
    uint32_t twinTexture = 0;
    int32_t twinGuard = 0;
    BodySkinInputs body;
    CompositeCover cover;                // the composite drawn next over the same viewport
};

class OutputPass {
public:
    bool Create(const ShaderSource& twinGuardSource, const ShaderSource& bodySkinSource = BodySkinOffSource());
    void Release();
    // Draws into the bound framebuffer with the current viewport. With the
    // body path on, a small pass first marks the cells of the output grid the
    // body path may touch and those the composite will cover whole (into a
    // target of this pass's own); the full program runs on the first kind
    // only, the picture is copied to the rest (by a blit where that is exact)
    // and nothing is drawn on covered cells that no blit reached.
    void Draw(const OutputPassInputs& inputs, const ScreenQuad& quad);
    // For tests: the last cell marks (r full program, g covered by the composite).
    const RenderTarget& CellMarks() const { return cells_; }

private:
    friend struct TestSeam;  // draws every cell for a reference

    // The body path off: the plain picture, by a program without that path.
    void DrawCopy(const OutputPassInputs& inputs, const ScreenQuad& quad) const;
    // The picture over the whole viewport by a blit, where the viewport has
    // the picture's size and the blit is exact; false when it drew nothing.
    bool CopyByBlit(const OutputPassInputs& inputs) const;
    bool MarkCells(const OutputPassInputs& inputs, const ScreenQuad& quad);
    void DrawCells(const Pass& pass, const OutputPassInputs& inputs, const ScreenQuad& quad,
                   bool marked) const;

    ShaderProgram program_;     // the full pass, cell by cell
    ShaderProgram copy_;        // the plain picture over the whole viewport
    ShaderProgram cellCopy_;    // the plain picture, cell by cell
    ShaderProgram cellMarks_;   // marks the cells the body path may touch
    RenderTarget cells_;        // one texel a cell: r 1 for the full program, g 1 where covered
    int32_t cellColumns_ = 0;
    int32_t cellRows_ = 0;
    bool everyCell_ = false;
    bool pointCells_ = false;   // the context draws point sprites of a cell's side
};
