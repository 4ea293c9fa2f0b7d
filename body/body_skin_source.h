// The body shader text the output and composite programs include after the
// slot and picture preludes: the mask functions and the apply functions.
#pragma once
#include "gpu/shader_source.h"

// Frames one segmentation run is spread over, and frames the shown mask takes
// to blend to a new result.
constexpr int kBodyPhases = 8;

// PHASES defined as kBodyPhases, for every body shader.
ShaderSource BodyPhasesDefine();
// Joined once per process.
const ShaderSource& BodySkinSource();
// The source with BODY_INFO_FLAT defined: the mask library's BodyInfo then
// reads the flat inputs that the vertex stage's body-info piece
// (body_info_vertex.glsl) passes on. For both stages.
ShaderSource WithBodyInfoFlat(const ShaderSource& source);
