/*
 * Joins the body shader pieces with their defines; the flat variant extends a copy, so the
 * caller's source stays usable without it.
 */
#include "body/body_skin_source.h"

#include "glsl_sources.h"

ShaderSource BodyPhasesDefine() { return ShaderSource().Define("PHASES", kBodyPhases); }

const ShaderSource& BodySkinSource() {
    static const ShaderSource source = BodyPhasesDefine() + glsl::body_body_mask_lib + glsl::body_body_apply;
    return source;
}

ShaderSource WithBodyInfoFlat(const ShaderSource& source) { return ShaderSource(source).Define("BODY_INFO_FLAT"); }
