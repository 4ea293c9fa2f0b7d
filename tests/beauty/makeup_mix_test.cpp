// The makeup mix of a frame: looks scaled by their amount, the user's sliders,
// and how the two combine into strengths and colours.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "beauty/makeup_mix.h"
#include "plugin/param_table.h"
#include "plugin/settings_derivation.h"

namespace {

using Rgb = std::array<float, 3>;

float Luma(const Rgb& c) { return 0.299f * c[0] + 0.587f * c[1] + 0.114f * c[2]; }

// The shade as the shader wants it: (Cb, Cr) over brightness.
std::array<float, 2> ChromaOverLuma(const Rgb& c) {
    // The floor keeps the division finite for black. For kRed, luma is 0.310 and Cr 0.335, which
    // gives 1.08.
    const float y = std::max(Luma(c), 0.05f);
    return {(-0.168736f * c[0] - 0.331264f * c[1] + 0.5f * c[2]) / y,
            (0.5f * c[0] - 0.418688f * c[1] - 0.081312f * c[2]) / y};
}

// Average weighted by strength; the weights must not sum to zero. Red of kRoseRedLip at 0.85 with
// kRed at 0.75 is (0.646 + 0.585) / 1.6 = 0.769.
Rgb Mean(const Rgb& a, float wa, const Rgb& b, float wb) {
    Rgb out;
    for (int c = 0; c < 3; ++c) out[c] = (a[c] * wa + b[c] * wb) / (wa + wb);
    return out;
}

// Sliders left out are 0 here, unlike in a plain MakeupControls{}, whose own defaults already give
// foundation 0.405. The arguments are passed on by position, so their order must match the
// struct's members.
MakeupControls Controls(float look, float amount, float foundation = 0.f, float lipstick = 0.f,
                        float lipColour = 0.f, float blush = 0.f, float eyeshadow = 0.f, float eyebrow = 0.f) {
    return MakeupControls{look, amount, foundation, lipstick, lipColour, blush, eyeshadow, eyebrow};
}

// kNoneShade and kRose are also the colours expected when neither look nor slider adds any
// foundation or lipstick.
const Rgb kNoneShade = {0.94f, 0.79f, 0.72f};
const Rgb kNaturalShade = {0.95f, 0.8f, 0.73f};
const Rgb kRose = {0.82f, 0.3f, 0.38f};
const Rgb kRed = {0.78f, 0.1f, 0.16f};
const Rgb kRoseRedLip = {0.76f, 0.11f, 0.17f};
const Rgb kMenNaturalLip = {0.72f, 0.42f, 0.4f};

}  // namespace

TEST(MakeupMix, LooksAndSlidersGiveTheStrengthsAndColours) {
    struct Case {
        const char* what;
        MakeupControls controls;
        int on;
        // Rows are filled by position, so a strength added or moved here has to be added or moved
        // in every row.
        float found, lip, lipGrad, blush, shadow, lower, brow, liner, contour;
        Rgb shade, lipColour;
    };
    // Amount scales strengths but not colours or the lip gradient: at 50 Rose Red's lip falls from
    // 0.85 to 0.425 while its gradient stays 0.65. When look and slider both colour the lips,
    // strengths add and are capped at 1, but shares use the uncapped sum: 0.85 + 0.75 = 1.6, so
    // the gradient is (0.5525 + 0.1875) / 1.6 = 0.4625. Foundation 0.4 twice is expected to give
    // 0.6, not 0.8.
    const std::vector<Case> cases = {
        {"look None with the default sliders: foundation only", MakeupControls{}, 1, 0.405f, 0, 0, 0, 0, 0, 0, 0, 0,
         kNoneShade, kRose},
        {"amount 0 and every slider 0: nothing", Controls(4, 0), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, kNoneShade, kRose},
        {"Men Natural at 100", Controls(5, 100), 1, 0.45f, 0.2f, 0, 0, 0, 0, 0.5f, 0.08f, 0.4f,
         {0.92f, 0.78f, 0.68f}, kMenNaturalLip},
        {"foundation 0.4 from the look and 0.4 from the slider", Controls(1, 100, 40.f / 0.9f), 1, 0.6f, 0.45f,
         0.35f, 0.26f, 0.25f, 0, 0.45f, 0.2f, 0.15f, Mean(kNaturalShade, 1, kNoneShade, 1), {0.8f, 0.4f, 0.42f}},
        {"Lipstick 100 Red on look None", Controls(0, 70, 0, 100, 2), 1, 0, 0.75f, 0.25f, 0, 0, 0, 0, 0, 0,
         kNoneShade, kRed},
        {"Rose Red at 100 and Lipstick 100 Red: colours by share, strength capped", Controls(4, 100, 0, 100, 2), 1,
         0.55f, 1.f, (0.85f * 0.65f + 0.75f * 0.25f) / 1.6f, 0.32f, 0.4f, 0.2f, 0.5f, 0.4f, 0.25f,
         {0.96f, 0.81f, 0.75f}, Mean(kRoseRedLip, 0.85f, kRed, 0.75f)},
        {"Rose Red at half amount", Controls(4, 50), 1, 0.275f, 0.425f, 0.65f, 0.16f, 0.2f, 0.1f, 0.25f, 0.2f,
         0.125f, {0.96f, 0.81f, 0.75f}, kRoseRedLip},
        {"user sliders alone", Controls(0, 70, 0, 0, 0, 100, 100, 100), 1, 0, 0, 0, 0.45f, 0.6f, 0, 0.6f, 0, 0,
         kNoneShade, kRose},
        {"out-of-range options clamp to the last row", Controls(9, 100, 0, 100, 8), 1, 0.6f, 1.f,
         (0.35f * 0.5f + 0.75f * 0.25f) / 1.1f, 0.08f, 0.15f, 0.05f, 0.55f, 0.18f, 0.3f, {0.95f, 0.81f, 0.74f},
         Mean({0.82f, 0.38f, 0.4f}, 0.35f, {0.6f, 0.16f, 0.3f}, 0.75f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const MakeupMix m = MixMakeup(c.controls);
        EXPECT_EQ(m.on, c.on);
        EXPECT_NEAR(m.foundation, c.found, 1e-5f);
        EXPECT_NEAR(m.lip, c.lip, 1e-5f);
        EXPECT_NEAR(m.lipGradient, c.lipGrad, 1e-5f);
        EXPECT_NEAR(m.blush, c.blush, 1e-5f);
        EXPECT_NEAR(m.shadow, c.shadow, 1e-5f);
        EXPECT_NEAR(m.lower, c.lower, 1e-5f);
        EXPECT_NEAR(m.brow, c.brow, 1e-5f);
        EXPECT_NEAR(m.liner, c.liner, 1e-5f);
        EXPECT_NEAR(m.contour, c.contour, 1e-5f);
        // The mix holds the foundation shade as two chroma values but the lip colour as RGB, so
        // only the shade is converted before comparing.
        const auto shade = ChromaOverLuma(c.shade);
        EXPECT_NEAR(m.shade[0], shade[0], 1e-5f);
        EXPECT_NEAR(m.shade[1], shade[1], 1e-5f);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(m.lipColour[k], c.lipColour[k], 1e-5f) << k;
    }
}

TEST(MakeupMix, TintsColourWithoutChangingBrightness) {
    // Blush from the slider takes row 0's colour; eyeshadow and brows darken.
    const MakeupMix m = MixMakeup(Controls(0, 70, 0, 0, 0, 100, 100, 100));
    const Rgb blush = {1.f, 0.58f, 0.6f}, shadow = {0.7f, 0.48f, 0.4f}, brow = {0.28f, 0.21f, 0.17f};
    const Rgb blushTint = {m.blushTint[0], m.blushTint[1], m.blushTint[2]};
    EXPECT_NEAR(Luma(blushTint), 1.f, 1e-5f);  // 0.25 + 0.75 x a colour of brightness 1
    // Dividing by luma leaves hue only, and the factor then sets brightness: 0.85 for shadow, 0.55
    // for brows. Blush has luma 0.708, so its red becomes 0.25 + 0.75 / 0.708 = 1.31 and its green
    // 0.86.
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(m.blushTint[k], 0.25f + 0.75f * blush[k] / Luma(blush), 1e-5f);
        EXPECT_NEAR(m.shadowTint[k], 0.85f * shadow[k] / Luma(shadow), 1e-5f);
        EXPECT_NEAR(m.browTint[k], 0.55f * brow[k] / Luma(brow), 1e-5f);
    }
    EXPECT_GT(m.blushTint[0], m.blushTint[1]);  // reddens
}

TEST(MakeupMix, ALooksContourAddsToFaceThreedUpToOne) {
    std::array<float, kParamCount> values;
    // The array starts uninitialised, and the derivation takes the whole table, so each entry gets
    // its default before single ones are changed.
    for (uint32_t i = 0; i < kParamCount; ++i) values[i] = kParamTable[i].defaultValue;
    values[kFaceThreed] = 30.f;
    EXPECT_NEAR(DeriveBeautySettings(values.data()).threed, 0.3f, 1e-6f);  // look None: no contour
    values[kMakeupLook] = 5.f;  // "Men Natural", contour 0.4
    // Full amount passes the contour on unscaled: 0.3 + 0.4 = 0.7.
    values[kMakeupAmount] = 100.f;
    EXPECT_NEAR(DeriveBeautySettings(values.data()).threed, 0.7f, 1e-6f);
    values[kFaceThreed] = 80.f;
    // 0.8 + 0.4 would be 1.2; the sum is capped at exactly 1.
    EXPECT_EQ(DeriveBeautySettings(values.data()).threed, 1.f);
    // The same call also fills the makeup mix, with the brow strength that Men Natural has at 100
    // in the table above.
    EXPECT_EQ(DeriveBeautySettings(values.data()).makeup.brow, 0.5f);
}
