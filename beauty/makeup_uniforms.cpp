/*
 * Passes the mix on unchanged, since MixMakeup has already clamped the strengths and derived the
 * tints. Strengths are sent even when zero, so none lingers from an earlier mix; contour is the
 * one field not set here.
 */
#include "beauty/makeup_uniforms.h"

void SetMakeupUniforms(const Pass& pass, const MakeupMix& mix) {
    pass.Int("MkOn", mix.on);
    pass.Float("MkFound", mix.foundation);
    pass.Float("MkLip", mix.lip);
    pass.Float("MkLipGrad", mix.lipGradient);
    pass.Float("MkBlush", mix.blush);
    pass.Float("MkShadow", mix.shadow);
    pass.Float("MkLower", mix.lower);
    pass.Float("MkBrow", mix.brow);
    pass.Float("MkLiner", mix.liner);
    pass.Vec2("MkFoundN", mix.shade[0], mix.shade[1]);
    pass.Vec3("MkLipC", mix.lipColour[0], mix.lipColour[1], mix.lipColour[2]);
    pass.Vec3("MkBlushT", mix.blushTint[0], mix.blushTint[1], mix.blushTint[2]);
    pass.Vec3("MkShadowT", mix.shadowTint[0], mix.shadowTint[1], mix.shadowTint[2]);
    pass.Vec3("MkBrowT", mix.browTint[0], mix.browTint[1], mix.browTint[2]);
}
