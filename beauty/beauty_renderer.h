// The beauty rendering of one effect instance: its programs, the face mesh and
// masks, the face-slot targets with their temporal state, and the per-frame
// order of the beauty passes.
#pragma once
#include <cstdint>
#include <string>

#include "beauty/beauty_composite.h"
#include "beauty/beauty_frame.h"
#include "beauty/composite_cover.h"
#include "beauty/face_mesh.h"
#include "beauty/face_slot_targets.h"
#include "beauty/face_warp.h"
#include "beauty/region_masks.h"
#include "beauty/region_raster.h"
#include "beauty/shader_sources.h"
#include "beauty/face_reach.h"
#include "beauty/skin_model.h"
#include "beauty/smoothing_filters.h"
#include "gpu/screen_quad.h"

class BeautyRenderer {
public:
    // Programs in build order (region raster, face warp, tile denoise, skin
    // statistics, skin model update, guided-filter statistics and blur,
    // reference sums and blur, composite); then the mask textures; then the
    // face mesh. Without a body skin source the composite has no body path.
    bool CreatePrograms(const ShaderSource& twinGuardSource,
                       const ShaderSource& bodySkinSource = BodySkinOffSource());
    bool AcquireMasks() { return masks_.Acquire(); }
    bool CreateMesh() { return mesh_.Create(); }
    void ReleaseTargets() { targets_.Release(); }
    void ReleasePrograms();
    void ReleaseMasks() { masks_.Release(); }
    void ReleaseMesh() { mesh_.Release(); }

    // The face-slot count; the targets themselves are made by the first
    // RunFacePasses with faces to draw.
    bool MakeTargets(int32_t slots) { return targets_.Create(slots); }
    int32_t Slots() const { return targets_.slots; }
    // Before the face passes: the face-slot targets go again while this frame
    // has no face to draw and the GPU has answered that none was drawn since
    // they were made (a picture without faces keeps none of their memory
    // after its first frames). Once faces were drawn, their atlases go after
    // kAtlasIdleFrames frames in a row without a face (the skin model pair
    // and the history flags stay), and come back cleared for the next face.
    // knownSlots: the slots up to the highest face as the last face read-back
    // told (0 without a face), -1 before any read-back. The atlases hold the
    // rows up to one above it (every slot while it is unknown); they grow at
    // once when a frame's faces need more, and shrink once fewer were wanted
    // for kRowShrinkFrames frames in a row (rows made before the read-back
    // told anything follow its first word at once).
    void KeepTargets(int32_t faceRows, int32_t knownSlots);
    static constexpr int32_t kAtlasIdleFrames = 90;
    // A second at 30 frames per second: a face at the top slot that is lost
    // for a moment (turning away, a hand before it) keeps its band instead of
    // costing a copy of the atlases to shrink and another to grow back.
    static constexpr int32_t kRowShrinkFrames = 30;
    // A restart of the frame driver: every temporal history starts afresh.
    void Restart() { targets_.ResetHistory(); }
    // While no model exists the update counter stays at zero.
    void HoldCounterWithoutModel() {
        if (!targets_.modelExists) targets_.framesSinceUpdate = 0;
    }

    // The per-face passes of a frame (only with faces to draw, the first such
    // frame making the face-slot targets; without them no face is drawn): region raster,
    // face warp while a shape control is on, tile denoise, skin model when
    // due, guided filter, pouch and fold reference when used. Leaves the framebuffer binding and viewport changed.
    void RunFacePasses(const BeautyFrame& frame, const ScreenQuad& quad);
    // The composite over the bound framebuffer.
    void DrawComposite(const BeautyFrame& frame, const CompositeTarget& destination) const;
    // What the output pass drawn before DrawComposite(frame) may leave to it:
    // this frame's face passes must have run. Covers nothing while the
    // renderer works on whole tiles.
    CompositeCover CoverOf(const BeautyFrame& frame) const;

    // The current skin model texture while one exists, else 0.
    uint32_t SkinModelTexture() const {
        return targets_.modelExists ? targets_.SkinModelCurrent().Texture(0) : 0;
    }
    const FaceSlotTargets& Targets() const { return targets_; }
    FaceSlotTargets& MutableTargets() { return targets_; }  // a take-over copies another's history in
    const RegionMaskTextures& Masks() const { return masks_; }

private:
    friend struct TestSeam;  // works on whole tiles, keeps the atlases, or all their rows, for a reference

    // Atlas rows for the known occupancy.
    int32_t WantedRows() const;
    // Makes the atlases, or grows them to the rows wanted; false without atlases.
    bool GrowRows();
    // Shrinks the atlases to the rows wanted once that is due.
    void ShrinkRows();

    RegionRaster raster_;
    FaceWarp warp_;
    FaceReach reach_;
    bool wholeTiles_ = false;
    int32_t framesWithoutFaces_ = 0;
    int32_t atlasIdleLimit_ = kAtlasIdleFrames;
    bool allSlotRows_ = false;
    int32_t knownSlots_ = -1;
    int32_t framesAboveWanted_ = 0;
    bool rowsBeforeKnown_ = false;  // the rows were chosen while the occupancy was unknown
    SkinModel skin_;
    SmoothingFilters filters_;
    BeautyComposite composite_;
    FaceMesh mesh_;
    RegionMaskTextures masks_;
    FaceSlotTargets targets_;
};
