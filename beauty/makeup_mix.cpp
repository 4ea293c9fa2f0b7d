#include "beauty/makeup_mix.h"

#include <algorithm>
#include <cmath>

#include "beauty/makeup_looks.h"

namespace {

constexpr float kNothing = 1e-6f;

float Luma(const float* c) { return 0.299f * c[0] + 0.587f * c[1] + 0.114f * c[2]; }

// The look's and the user's colours weighted by their shares; the user's
// alone when neither is in use.
void MixColour(const float* look, float lookShare, const float* user, float userShare, float* out) {
    const float sum = lookShare + userShare;
    for (int c = 0; c < 3; ++c)
        out[c] = sum > kNothing ? (look[c] * lookShare + user[c] * userShare) / sum : user[c];
}

// A colour divided by its own brightness, so that it tints without making the
// pixel lighter or darker, times `scale`, plus `offset`.
void Tint(const float* colour, float offset, float scale, float* out) {
    const float y = std::max(Luma(colour), 0.05f);
    for (int c = 0; c < 3; ++c) out[c] = offset + scale * colour[c] / y;
}

int Row(float option, int count) { return std::clamp(static_cast<int>(std::lround(option)), 0, count - 1); }

}  // namespace

MakeupMix MixMakeup(const MakeupControls& controls) {
    MakeupMix mix;
    const MakeupLook* look = &kMakeupLooks[Row(controls.look, kMakeupLookCount)];
    const MakeupLook* none = &kMakeupLooks[0];
    const float* lipRow = kLipColours[Row(controls.lipColour, kLipColourCount)].rgb;
    const float amount = std::clamp(controls.amount / 100.f, 0.f, 1.f);
    const auto share = [&](LookShare s) { return look->share[s] * amount; };
    const auto user = [](float value, float scale) { return std::clamp(value / 100.f, 0.f, 1.f) * scale; };

    // Foundation: the stronger share counts fully, the weaker by half.
    const float fl = share(kShareFoundation), fu = user(controls.foundation, 0.9f);
    float shade[3];
    MixColour(look->colour[kColourShade], fl, none->colour[kColourShade], fu, shade);
    mix.foundation = std::min(1.f, std::max(fl, fu) + 0.5f * std::min(fl, fu));

    // Lipstick: the user's colour comes from the lip colour table, and the
    // user's share puts a little more on the inner lips.
    const float ll = share(kShareLipstick), lu = user(controls.lipstick, 0.75f), lt = ll + lu;
    MixColour(look->colour[kColourLip], ll, lipRow, lu, mix.lipColour);
    mix.lip = std::min(1.f, lt);
    mix.lipGradient = lt > kNothing ? (ll * look->share[kShareLipGradient] + lu * 0.25f) / lt : 0.f;

    const float bl = share(kShareBlush), bu = user(controls.blush, 0.45f);
    float blush[3];
    MixColour(look->colour[kColourBlush], bl, none->colour[kColourBlush], bu, blush);
    mix.blush = std::min(1.f, bl + bu);

    const float sl = share(kShareEyeshadow), su = user(controls.eyeshadow, 0.6f);
    float shadow[3];
    MixColour(look->colour[kColourEyeshadow], sl, none->colour[kColourEyeshadow], su, shadow);
    mix.shadow = std::min(1.f, sl + su);

    const float wl = share(kShareBrow), wu = user(controls.eyebrow, 0.6f);
    float brow[3];
    MixColour(look->colour[kColourBrow], wl, none->colour[kColourBrow], wu, brow);
    mix.brow = std::min(1.f, wl + wu);

    // Lash line and liner come with the looks only.
    mix.lower = std::min(1.f, share(kShareLowerLash));
    mix.liner = std::min(1.f, share(kShareEyeliner));
    mix.contour = share(kShareContour);

    const float total =
        mix.lip + mix.foundation + mix.blush + mix.shadow + mix.brow + mix.lower + mix.liner;
    mix.on = total > 1e-4f ? 1 : 0;

    const float y = std::max(Luma(shade), 0.05f);
    mix.shade[0] = (-0.168736f * shade[0] - 0.331264f * shade[1] + 0.5f * shade[2]) / y;
    mix.shade[1] = (0.5f * shade[0] - 0.418688f * shade[1] - 0.081312f * shade[2]) / y;
    Tint(blush, 0.25f, 0.75f, mix.blushTint);
    Tint(shadow, 0.f, 0.85f, mix.shadowTint);
    Tint(brow, 0.f, 0.55f, mix.browTint);
    return mix;
}
