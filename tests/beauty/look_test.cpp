/*
 * Renders one portrait with beauty settings and writes before and after crops to /tmp for viewing
 * by eye; the assertions cover only loading and setup. The face is fitted from fixed anchors
 * instead of being tracked. Parameters carry over between frames, so the mesh picture also has the
 * strong settings.
 */
#include <cstdlib>

#include "tests/support/beauty_harness.h"
#include "tests/support/gl_test.h"

class BeautyLook : public GlTest {};

TEST_F(BeautyLook, Astronaut) {
    Picture photo;
    ASSERT_TRUE(LoadPng(TestDataPath("astronaut.png"), photo));
    BeautyHarness h;
    ASSERT_TRUE(h.Create(photo));
    h.Faces().Set(0, FitFace(AstronautAnchors()), FaceState{});
    Picture out;
    for (int i = 0; i < 3; ++i) out = h.RunFrame(1);
    // Same box and scale as the output crops, so both halves line up.
    const Picture before = Crop(photo, 150, 50, 150, 150, 2);
    SavePng("/tmp/look_default.png", SideBySide(before, Crop(out, 150, 50, 150, 150, 2)));
    h.Params()[kBlurLevel] = 100;
    h.Params()[kColorLevel] = 60;
    h.Params()[kRedLevel] = 50;
    h.Params()[kFaceThreed] = 60;
    h.Params()[kToothWhiten] = 80;
    h.Params()[kRemovePouch] = 80;
    h.Params()[kRemoveFolds] = 80;
    h.Params()[kEyeBright] = 60;
    for (int i = 0; i < 3; ++i) out = h.RunFrame(1);
    SavePng("/tmp/look_strong.png", SideBySide(before, Crop(out, 150, 50, 150, 150, 2)));
    h.Params()[kShowFaceMesh] = 1;
    out = h.RunFrame(1);
    SavePng("/tmp/look_mesh.png", Crop(out, 150, 50, 150, 150, 3));
    h.Release();
}
