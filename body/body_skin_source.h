// The body shader text the output and composite programs include after the
// slot and picture preludes: the mask functions and the apply functions.
#pragma once
#include <string>

// Frames one segmentation run is spread over, and frames the shown mask takes
// to blend to a new result.
constexpr int kBodyPhases = 8;

// "#define PHASES 8" for every body shader.
std::string BodyPhasesLine();
// Joined once per process.
const std::string& BodySkinSource();
// The source with BODY_INFO_FLAT defined after its version line: the mask
// library's BodyInfo then reads the flat inputs that the vertex stage's
// body-info piece (body_info_vertex.glsl) passes on. For both stages.
std::string WithBodyInfoFlat(const std::string& source);
