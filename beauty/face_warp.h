// The face-shape warp draw: the face mesh of every tracked face drawn a second
// time, each vertex at its position moved by the shape field, into the warp
// target ("WarpT": per tile pixel the offset to where its content lay before).
// Shares the region raster's depth buffer and runs right after it.
#pragma once
#include "beauty/beauty_frame.h"
#include "beauty/face_mesh.h"
#include "beauty/face_slot_targets.h"
#include "beauty/shape_settings.h"
#include "gpu/pass.h"
#include "gpu/shader_program.h"

class FaceWarp {
public:
    bool Create();
    void Release();
    void Draw(const BeautyFrame& frame, const FaceSlotTargets& targets, const FaceMesh& mesh) const;

private:
    ShaderProgram program_;
};

// The shape field's own inputs on a program that includes it: "S" and the
// canonical eye and mouth places, derived from the canonical face.
void SetWarpFieldUniforms(const Pass& pass, const ShapeSettings& shape);
