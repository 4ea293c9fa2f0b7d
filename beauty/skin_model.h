// The tile denoise and the per-face skin model: each face's tile resampled
// from the picture and steadied along the face's motion ("DenT", "RawT"), and
// this person's skin colour and the camera's noise (SkinT), learnt from the
// skin sample areas.
#pragma once
#include "beauty/beauty_frame.h"
#include "beauty/face_slot_targets.h"
#include "beauty/region_masks.h"
#include "gpu/screen_quad.h"
#include "gpu/shader_program.h"

class SkinModel {
public:
    bool Create();
    void Release();
    // The tile denoise into the denoise pair member that is not current; flips
    // the pair, marks its history valid and counts the frame for the model.
    void Denoise(const BeautyFrame& frame, FaceSlotTargets& targets, const ScreenQuad& quad) const;
    // Whether this frame's schedule updates the model.
    static bool UpdateDue(const BeautyFrame& frame, const FaceSlotTargets& targets);
    // Statistics of the frame's drawn slots and the model update of slots
    // 0 .. modelSlots - 1 (the pair holds every slot, and an empty slot's row
    // is cleared as in a set whose atlases hold every slot); flips the model
    // pair.
    void Update(const BeautyFrame& frame, int32_t modelSlots, FaceSlotTargets& targets,
                const RegionMaskTextures& masks, const ScreenQuad& quad) const;

private:
    ShaderProgram denoise_;
    ShaderProgram statistics_;
    ShaderProgram update_;
};
