#include "beauty/shader_sources.h"

#include "glsl_sources.h"

const std::string& SlotPreludeSource() {
    static const std::string text(glsl::beauty_slot_prelude);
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
