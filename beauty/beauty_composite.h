// The beauty composite: one quad per face over the output pass's result, that
// makes the visible face from the maps of the earlier beauty passes.
#pragma once
#include <string>

#include "beauty/beauty_frame.h"
#include "beauty/body_skin_inputs.h"
#include "beauty/face_mesh.h"
#include "beauty/face_slot_targets.h"
#include "beauty/region_masks.h"
#include "gpu/shader_program.h"

// What the composite needs beyond the frame: the destination and the
// whole-body skin and twin-guard inputs the output pass uses as well.
struct CompositeTarget {
    float viewport[4] = {0, 0, 0, 0};  // destination rectangle "Vp"
    uint32_t twinTexture = 0;
    int32_t twinGuard = 0;
    BodySkinInputs body;
};

class BeautyComposite {
public:
    bool Create(const ShaderSource& twinGuardSource, const ShaderSource& bodySkinSource);
    void Release();
    // Draws into the bound framebuffer with the current viewport: on the
    // destination cells where a face pixel can be kept, as this frame's reach
    // cells mark the tiles; with wholeTiles one quad over each whole tile.
    void Draw(const BeautyFrame& frame, const FaceSlotTargets& targets, const RegionMaskTextures& masks,
              const FaceMesh& mesh, const CompositeTarget& destination, bool wholeTiles = false) const;

private:
    ShaderProgram program_;
};
