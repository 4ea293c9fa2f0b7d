// The skin-weighted guided filter at a quarter of the tile resolution, with its
// temporal averaging along the face's motion ("CoefA", "CoefB"), and the
// pouch and fold reference ("RefT").
#pragma once
#include "beauty/beauty_frame.h"
#include "beauty/face_slot_targets.h"
#include "beauty/region_masks.h"
#include "gpu/screen_quad.h"
#include "gpu/shader_program.h"

class SmoothingFilters {
public:
    bool Create();
    void Release();
    // Statistics and four blur runs into the coefficient pair member that is
    // not current; flips the pair and marks its history valid.
    void GuidedFilter(const BeautyFrame& frame, FaceSlotTargets& targets, const RegionMaskTextures& masks,
                      const ScreenQuad& quad) const;
    // Reference sums and two blur runs, ending in reference A.
    void Reference(const BeautyFrame& frame, const FaceSlotTargets& targets, const RegionMaskTextures& masks,
                   const ScreenQuad& quad) const;

private:
    void Blur(const BeautyFrame& frame, const FaceSlotTargets& targets, const RenderTarget& source,
              const RenderTarget& destination, float dirX, float dirY, int mode, const ScreenQuad& quad) const;

    ShaderProgram statistics_;
    ShaderProgram blur_;
    ShaderProgram referenceSums_;
    ShaderProgram referenceBlur_;
};
