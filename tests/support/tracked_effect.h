// Tests of the whole effect as a host runs it: Velvora.so through plugMain on a
// real photo, the face found and tracked by the real networks, and where the
// face is read from the instance's own face tables.
#pragma once
#include <array>
#include <vector>

#include "gpu/render_target.h"
#include "plugin/param_table.h"
#include "tests/support/float_image.h"
#include "tests/support/picture_measures.h"
#include "tests/support/plugin_test.h"

struct TrackedFace {
    bool active = false;
    float eyeDistance = 0.f;
    std::vector<std::array<float, 2>> points;  // picture pixels, y down

    float X(int i) const { return points[size_t(i)][0]; }
    float Y(int i) const { return points[size_t(i)][1]; }
};

// The face of `slot` in the instance's face and landmark tables.
TrackedFace ReadFace(FFInstanceID instance, int slot);
// Discs of `radius` eye distances around the landmarks.
std::vector<Pixel> Around(const TrackedFace& face, const int* landmarks, size_t count, float radius);
// The box around the landmarks, widened by `margin` pixels.
std::vector<Pixel> Box(const TrackedFace& face, const int* landmarks, size_t count, float margin);
// Pixels inside the closed polygon through the landmarks.
std::vector<Pixel> Inside(const TrackedFace& face, const int* landmarks, size_t count);

// One instance over tests/data/astronaut.png with "All Skin" off.
class TrackedEffectTest : public PluginTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // One camera frame at 30 frames per second through plugMain.
    FloatImage Frame(const FloatImage& picture);
    FloatImage Frames(const FloatImage& picture, int count);
    // Every beauty, shape and makeup strength at 0.
    void ZeroControls();
    // The tracked face after the frames so far; the test fails when there is none.
    TrackedFace Face();

    FloatImage photo_;
    RenderTarget host_;
    FFInstanceID effect_ = nullptr;
    int frames_ = 0;
};
