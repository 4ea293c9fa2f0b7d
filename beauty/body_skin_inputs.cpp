/*
 * Hands the scalar body settings to whichever picture pass is given, one uniform each.
 */
#include "beauty/body_skin_inputs.h"

void SetBodyUniforms(const Pass& pass, const BodySkinInputs& body) {
    pass.Int("BodyOn", body.on);
    pass.Float("BodyBlur", body.blur);
    pass.Float("BodyDetail", body.detail);
    pass.Float("BodyColor", body.color);
    pass.Float("BodyRed", body.red);
}
