// Switches that only tests and benchmarks use: each production class that has
// one names TestSeam its friend instead of offering a public setter, so the
// effect itself has no way to reach them.
#pragma once

#include "beauty/beauty_renderer.h"
#include "beauty/output_pass.h"
#include "body/body_skin.h"
#include "gpu/screen_quad.h"
#include "plugin/velvora.h"

struct TestSeam {
    // The instance's output pass, to switch it to the reference drawing.
    static OutputPass& Output(Velvora& effect) { return effect.outputPass_; }
    // The instance's tracker never drops its mesh network for lack of faces:
    // the reference a tracker that drops and remakes it must match.
    static void KeepMeshNetwork(Velvora& effect) {
        effect.tracker_.meshIdleLimit_ = 1 << 30;
        effect.tracker_.meshTargetIdleLimit_ = 1 << 30;
    }
    // The full program over every cell: the reference the marked cells (with
    // the composite drawn after) must match.
    static void DrawEveryCell(OutputPass& output, bool every) { output.everyCell_ = every; }
    // The statistics and blurs over the whole grid, as they ran before they
    // learnt to leave out what no picture pass reads.
    static void FilterWholeGrid(BodySkin& body, bool whole) { body.wholeGrid_ = whole; }
    // The tile denoise, the guided filter and the composite over whole tiles,
    // as they ran before they learnt to leave out what no face pixel reads or
    // keeps: the reference the leaner passes are compared with.
    static void WorkOnWholeTiles(BeautyRenderer& renderer, bool whole) { renderer.wholeTiles_ = whole; }
    // The instance keeps its face-slot atlases however long no face is
    // seen: the reference an instance that drops and remakes them must match.
    static void KeepFaceSlotAtlases(Velvora& effect) { effect.beauty_.atlasIdleLimit_ = 1 << 30; }
    // The face-slot atlases hold every slot whatever the faces use, as they
    // did before they were sized by the slots in use: the reference atlases
    // that grow and shrink must match.
    static void SizeForAllSlots(Velvora& effect) { effect.beauty_.allSlotRows_ = true; }
    // With true, passes set up (or drawn) meanwhile take the context's point
    // sprites as too small, so the strip and point paths can be compared.
    static void RefusePoints(bool refuse) { ScreenQuad::pointsRefused_ = refuse; }
};
