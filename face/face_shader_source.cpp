/*
 * Joins the shared shader opening, defines first so later pieces can use them.
 */
#include "face/face_frame.h"

#include "face/face_table_defines.h"
#include "glsl_sources.h"

ShaderSource FacePicturePrelude() {
    return FaceTableDefines() + ShaderSource{glsl::face_picture_prelude, glsl::gpu_host_picture, glsl::face_square_crop};
}
