// The face region raster: draws the face mesh of every tracked face into its
// band of the raster target ("Ras0": canonical texture coordinate, near,
// region; "Ras1": motion since the previous frame).
#pragma once
#include <string>

#include "beauty/beauty_frame.h"
#include "beauty/face_mesh.h"
#include "beauty/face_slot_targets.h"
#include "gpu/shader_program.h"

// The raster's vertex stage with the shape field it uses in warp mode; the
// face-shape warp draw builds on the same text.
const ShaderSource& RegionRasterVertexSource();

class RegionRaster {
public:
    bool Create();
    void Release();
    void Draw(const BeautyFrame& frame, const FaceSlotTargets& targets, const FaceMesh& mesh) const;

private:
    ShaderProgram program_;
};
