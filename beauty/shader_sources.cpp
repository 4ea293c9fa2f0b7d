#include "beauty/shader_sources.h"

#include "beauty/face_slot_targets.h"
#include "beauty/shape_settings.h"
#include "face/face_table_defines.h"
#include "glsl_sources.h"
#include "gpu/shader_defines.h"

namespace {

// The slot atlas resolutions, as the shaders see them.
std::string SlotDefines() {
    std::string block;
    AddDefine(&block, "SLOT_TILE_RES", kTileRes);
    AddDefine(&block, "SLOT_STATISTICS_RES", kStatisticsRes);
    AddDefine(&block, "SLOT_FILTER_RES", kFilterRes);
    AddDefine(&block, "SLOT_REFERENCE_RES", kReferenceRes);
    AddDefine(&block, "SLOT_REACH_CELL", kReachCell);
    AddDefine(&block, "SLOT_REACH_RES", kReachRes);
    return block;
}

}  // namespace

const std::string& SlotPreludeSource() {
    static const std::string text(
        WithDefines(glsl::beauty_slot_prelude, FaceTableDefines() + SlotDefines() + ShapeControlDefines()));
    return text;
}

const std::string& PicturePreludeSource() {
    static const std::string text(std::string(glsl::gpu_host_picture) + glsl::beauty_picture_prelude);
    return text;
}

const std::string& ScreenQuadVertexSource() {
    static const std::string text(glsl::gpu_screen_quad_vertex);
    return text;
}

const std::string& BodySkinOffSource() {
    static const std::string text(glsl::beauty_body_skin_off);
    return text;
}
