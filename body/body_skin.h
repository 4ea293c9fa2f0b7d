// Whole-body skin of one effect instance: the person segmentation spread over
// eight frames, the person mask "BodyM" with its info row, and the body skin
// statistics and guided-filter coefficients the picture passes apply.
#pragma once
#include <cstdint>
#include <string>

#include "body/body_frame.h"
#include "body/person_matte.h"
#include "gpu/pass.h"
#include "gpu/screen_quad.h"
#include "gpu/render_target.h"
#include "gpu/shader_program.h"
#include "net/gpu_net.h"

// What the module did, for the statistics line and the benchmarks.
struct BodySkinCounters {
    int64_t viewPasses = 0;
    int64_t netSlices = 0;
    int64_t shortcutFrames = 0;  // still-picture frames without network work
    int64_t filterRuns = 0;      // statistics and blur runs
    int64_t matteRuns = 0;       // person matte filter runs
};

class BodySkin {
public:
    // View of the network (256 x 144) and grid of the statistics (512 x 288).
    static constexpr int32_t kViewWidth = 256;
    static constexpr int32_t kViewHeight = 144;
    static constexpr int32_t kGridWidth = 512;
    static constexpr int32_t kGridHeight = 288;

    BodySkin() = default;
    BodySkin(const BodySkin&) = delete;
    BodySkin& operator=(const BodySkin&) = delete;

    // prelude: the slot and picture shader preludes the body programs start with.
    bool Create(const ShaderSource& prelude);
    void Release();
    // Forgets the mask; the next frame starts a new network run.
    void ResetMask();
    // Takes over another instance's mask (same picture).
    bool AdoptFrom(const BodySkin& other);
    // Frees the network and every target while the instance shows another
    // instance's body; RunFrame and AdoptFrom make them again, cleared. Both
    // start from a forgotten mask or an adopted one, with a new network run
    // and new statistics, so nothing the targets held is missed.
    void ReleaseWork();
    // Once per frame while the body path is on; leaves framebuffer binding and
    // viewport as found.
    void RunFrame(const BodyFrame& frame);

    bool Ready() const { return ready_; }
    bool MaskValid() const { return maskValid_; }
    int32_t Phase() const { return phase_; }
    int32_t Generation() const { return generation_; }
    // "BodyM": the current mask texture; "BodyA" and "BodyB": the coefficients.
    uint32_t MaskTexture() const { return masks_[cur_].Texture(0); }
    uint32_t CoefficientA() const { return coefficients_.Texture(0); }
    uint32_t CoefficientB() const { return coefficients_.Texture(1); }
    // The person matte of this frame's mask, or none when it was not asked for.
    bool MatteValid() const { return matteFresh_ && maskValid_; }
    uint32_t MatteTexture() const { return MatteValid() ? matte_.Coefficients() : 0; }
    // The matte into the alpha of the bound framebuffer (draw's mask and
    // coefficients may be another copy's, made on the same context).
    void DrawMatte(const BodyFrame& picture, const MatteDraw& draw) const;
    const GpuNet& Net() const { return net_; }
    const BodySkinCounters& Counters() const { return counters_; }

private:
    friend struct TestSeam;  // filters the whole grid for a reference

    // Makes the network and the targets that are missing; false when one cannot be made.
    bool EnsureWork();
    void ViewPass(const BodyFrame& frame);
    void NetSlice();
    void MaskPass(const BodyFrame& frame);
    void StatisticsPass(const BodyFrame& frame);
    void BlurPass(const RenderTarget& source, const RenderTarget& target, float dirX, float dirY, int32_t mode,
                  int32_t stage, const BodyFrame& frame);
    void CellsPass();
    // After the statistics: the cells the blurs must get right, those of the
    // cells pass with skin in the statistics within the blurs' reach.
    void FilterCellsPass(const BodyFrame& frame);
    // The bound program over the cells of the grid the filter's stage needs.
    void DrawGridCells(const Pass& pass, const RenderTarget& target, int32_t stage,
                       const BodyFrame& frame) const;

    bool ready_ = false;
    bool maskValid_ = false;
    int32_t cur_ = 0;
    int32_t phase_ = 0;
    int32_t generation_ = -1;
    int32_t skipCount_ = 0;
    BodySkinCounters counters_;

    GpuNet net_;
    RenderTarget masks_[2];
    // The statistics pass writes blur_[1], which the first blur has read
    // before the second writes it again.
    RenderTarget blur_[2];
    RenderTarget coefficients_;
    RenderTarget cells_;        // one texel per cell of grid texels: 1 where a picture pass reads
    RenderTarget skinCells_;    // the same grid: 1 where the statistics hold skin
    RenderTarget filterCells_;  // the same grid: 1 where the blurs must get the coefficients right
    ShaderProgram cellsProgram_;
    ShaderProgram skinCellsProgram_;
    ShaderProgram filterCellsProgram_;
    bool wholeGrid_ = false;
    bool wholeGridRun_ = false;  // this frame's filter works on the whole grid
    // The skin statistics and the matte belong to the current mask; a frame
    // without them (not asked for) leaves them stale until they run again.
    bool skinFresh_ = false;
    bool matteFresh_ = false;
    PersonMatte matte_;          // made on the first frame that asks for a matte
    bool matteReady_ = false;
    ShaderSource maskPiece_;      // the matte's programs start with it
    bool pointCells_ = false;   // the context draws point sprites 16 texels wide
    RenderTarget noSkinModel_;  // stands in for "SkinT" while no face has a skin model

    ShaderProgram viewProgram_;
    ShaderProgram maskProgram_;
    ShaderProgram statisticsProgram_;
    ShaderProgram blurProgram_;
    ScreenQuad quad_;
};
