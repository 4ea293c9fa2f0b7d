// The settings a frame hands to the face AI and the body module, from the
// parameter values as the host sets them.
#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

#include "plugin/param_table.h"
#include "plugin/settings_derivation.h"

// Checks how parameter values turn into the settings of one frame. Each case takes the defaults,
// overwrites the parameters it names, calls DeriveFrameSettings directly without a plugin
// instance, and compares the fields with the expected ones.
TEST(FrameSettings, FaceAndBodySettingsFromTheParameters) {
    struct Case {
        const char* what;
        std::initializer_list<std::pair<ParamIndex, float>> values;  // over the defaults
        int32_t faces;
        bool smallFaces;
        int32_t searchInterval;
        int32_t headWay;
        float smoothing;
        bool bodySkin;
        bool matte;
    };
    // Max Face Number is a zero-based option, so its default 3 means four faces. Anti-Flicker runs
    // linearly from 0.25 to 1 in these rows: the default 80 gives 0.25 + 0.75 * 0.8 = 0.85.
    const Case cases[] = {
        {"defaults: four faces, small ones too, whole body", {}, 4, true, 3, 0, 0.85f, true, false},
        {"Max Face Number 0 is one face", {{kMaxFaceNumber, 0.f}}, 1, true, 3, 0, 0.85f, true, false},
        {"Max Face Number 7 is eight faces", {{kMaxFaceNumber, 7.f}}, 8, true, 3, 0, 0.85f, true, false},
        {"Face Size Large searches no small faces", {{kFaceSize, 1.f}}, 4, false, 3, 0, 0.85f, true, false},
        {"All Skin off: search every frame, no body skin", {{kAllSkin, 0.f}}, 4, true, 1, 0, 0.85f, false, false},
        {"no skin treatment: no body skin",
         {{kBlurLevel, 0.f}, {kColorLevel, 0.f}, {kRedLevel, 0.f}}, 4, true, 3, 0, 0.85f, false, false},
        {"red alone is a skin treatment",
         {{kBlurLevel, 0.f}, {kColorLevel, 0.f}, {kRedLevel, 5.f}}, 4, true, 3, 0, 0.85f, true, false},
        {"head the right way", {{kHeadWay, 3.f}}, 4, true, 3, 3, 0.85f, true, false},
        {"Anti-Flicker 0 and 100 span 0.25 to 1", {{kAntiFlicker, 0.f}}, 4, true, 3, 0, 0.25f, true, false},
        {"full Anti-Flicker", {{kAntiFlicker, 100.f}}, 4, true, 3, 0, 1.f, true, false},
        {"Alpha Person draws the matte", {{kAlpha, 1.f}}, 4, true, 3, 0, 0.85f, true, true},
    };
    for (const Case& c : cases) {
        // Filled afresh for each case, so an override cannot carry over into the next one.
        float values[kParamCount];
        DefaultParameterValues(values);
        for (const auto& [index, value] : c.values) values[index] = value;
        const FrameSettings s = DeriveFrameSettings(values);
        // The face count and the head direction each appear twice, for the frame and for the face
        // AI, and both copies must agree.
        EXPECT_EQ(s.faceSlots, c.faces) << c.what;
        EXPECT_EQ(s.face.maxFaces, c.faces) << c.what;
        EXPECT_EQ(s.face.smallFaces != 0, c.smallFaces) << c.what;
        EXPECT_EQ(s.face.searchInterval, c.searchInterval) << c.what;
        EXPECT_EQ(s.face.headWay, c.headWay) << c.what;
        EXPECT_EQ(s.headWay, c.headWay) << c.what;
        // The smoothing is a computed fraction, so it gets a small tolerance where the whole
        // numbers are compared exactly.
        EXPECT_NEAR(s.face.smoothing, c.smoothing, 1e-6f) << c.what;
        EXPECT_EQ(s.bodySkin, c.bodySkin) << c.what;
        EXPECT_EQ(s.matte, c.matte) << c.what;
    }
}
