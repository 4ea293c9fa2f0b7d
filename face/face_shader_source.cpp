#include "face/face_frame.h"

#include "face/face_table_defines.h"
#include "glsl_sources.h"
#include "gpu/shader_defines.h"

std::string FaceVertexSource() { return glsl::gpu_screen_quad_vertex; }

std::string FaceFragmentSource(std::initializer_list<const char*> pieces) {
    std::string source = WithDefines(glsl::face_picture_prelude, FaceTableDefines());
    source += '\n';
    source += glsl::gpu_host_picture;
    source += '\n';
    source += glsl::face_square_crop;
    for (const char* piece : pieces) {
        source += '\n';
        source += piece;
    }
    return source;
}
