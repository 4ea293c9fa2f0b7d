#include "body/body_skin_source.h"

#include "glsl_sources.h"
#include "gpu/shader_defines.h"

std::string BodyPhasesLine() { return "#define PHASES " + std::to_string(kBodyPhases) + "\n"; }

const std::string& BodySkinSource() {
    static const std::string text = BodyPhasesLine() + glsl::body_body_mask_lib + glsl::body_body_apply;
    return text;
}

std::string WithBodyInfoFlat(const std::string& source) { return WithDefines(source, "#define BODY_INFO_FLAT\n"); }
