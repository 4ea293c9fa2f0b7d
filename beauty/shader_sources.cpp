/*
 * Joins embedded GLSL pieces and #define blocks into the texts that the passes build their
 * programs from. Each text is made on the first call and kept in a function-local static, so the
 * returned references stay valid and callers can append their own stages to them.
 */
#include "beauty/shader_sources.h"

#include "beauty/face_slot_targets.h"
#include "beauty/shape_settings.h"
#include "face/face_table_defines.h"
#include "glsl_sources.h"

namespace {

// The slot atlas resolutions, as the shaders see them.
ShaderSource SlotDefines() {
    // The same constants size the C++ viewports, so shaders and targets change together.
    ShaderSource defines;
    defines.Define("SLOT_TILE_RES", kTileRes);
    defines.Define("SLOT_STATISTICS_RES", kStatisticsRes);
    defines.Define("SLOT_FILTER_RES", kFilterRes);
    defines.Define("SLOT_REFERENCE_RES", kReferenceRes);
    defines.Define("SLOT_REACH_CELL", kReachCell);
    defines.Define("SLOT_REACH_RES", kReachRes);
    return defines;
}

}  // namespace

const ShaderSource& SlotPreludeSource() {
    // The defines stand before the prelude because GLSL needs a macro defined above its first use.
    static const ShaderSource source(FaceTableDefines() + SlotDefines() + ShapeControlDefines() + glsl::beauty_slot_prelude);
    return source;
}

const ShaderSource& PicturePreludeSource() {
    static const ShaderSource source{glsl::gpu_host_picture, glsl::beauty_picture_prelude};
    return source;
}

const ShaderSource& BodySkinOffSource() {
    static const ShaderSource source(glsl::beauty_body_skin_off);
    return source;
}
