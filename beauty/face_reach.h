// Where in each face tile the heavy per-texel passes matter: the cells of the
// tile from which a face pixel can be reached, directly or through the
// guided filter. The tile denoise and the guided filter do their full work
// there only; elsewhere they leave their targets empty, which no face pixel
// reads, so every face pixel comes out exactly as with the full work.
#pragma once
#include "beauty/beauty_frame.h"
#include "beauty/face_slot_targets.h"
#include "gpu/screen_quad.h"
#include "gpu/shader_program.h"

class FaceReach {
public:
    bool Create();
    void Release();
    // From this frame's region raster into the targets' "Reach"; with
    // wholeTiles every cell of an active slot is in reach.
    void Draw(const BeautyFrame& frame, FaceSlotTargets& targets, const ScreenQuad& quad,
              bool wholeTiles = false) const;

private:
    ShaderProgram cells_;
    ShaderProgram reach_;
};
