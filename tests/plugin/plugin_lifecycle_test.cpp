// Many instantiate / frame / deinstantiate cycles leave no GL object and no
// memory behind, as a host that adds and removes the effect all evening needs.

#include <cstdlib>
#include <string>

#include "gpu/gl.h"
#include "host/frame_io.h"
#include "tests/support/gl_objects.h"
#include "tests/support/plugin_test.h"
#include "tests/support/resident_memory.h"

namespace {

// 200 unless VELVORA_LIFECYCLE_CYCLES says otherwise: the sanitizer run, many
// times slower per cycle, runs fewer (the leak it looks for shows in any one).
int Cycles() {
    const char* value = std::getenv("VELVORA_LIFECYCLE_CYCLES");
    const int cycles = value != nullptr ? std::atoi(value) : 0;
    return cycles > 0 ? cycles : 200;
}

using PluginLifecycle = PluginTest;

TEST_F(PluginLifecycle, TwoHundredCyclesLeaveNothingBehind) {
    HostFrame frame;
    ASSERT_TRUE(frame.Create(64, 48));
    Picture picture;
    picture.Resize(64, 48);
    for (size_t i = 0; i < picture.rgba.size(); ++i) picture.rgba[i] = static_cast<uint8_t>(i * 7);
    ASSERT_TRUE(frame.Upload(picture));
    const GLObjectCount empty = CountGLObjects();

    // A long-lived instance keeps the shared programs and textures in the
    // per-context caches, so the cycles below show per-instance leaks.
    FFInstanceID anchor = Instantiate(64, 48);
    ASSERT_NE(anchor, nullptr);
    for (int i = 0; i < 20; ++i) InstanceCycle(frame, i);
    const GLObjectCount withAnchor = CountGLObjects();
    const long residentBefore = ResidentKilobytes();

    const int cycles = Cycles();
    for (int i = 0; i < cycles && !HasFailure(); ++i) InstanceCycle(frame, i);

    EXPECT_EQ(CountGLObjects(), withAnchor) << "after " << cycles << " cycles next to a long-lived instance";
    const long growth = ResidentKilobytes() - residentBefore;
    // Each instance's first frame makes its face-slot targets (16 MB per slot
    // on a software renderer); freed, they can leave the heap fragmented by
    // up to about one set of the largest size. A leak of anything per cycle
    // would pass that within a few dozen cycles.
    EXPECT_LT(growth, 160 * 1024) << "resident memory grew by " << growth << " kB over " << cycles << " cycles";

    // The last instance takes the shared objects with it.
    Deinstantiate(anchor);
    EXPECT_EQ(CountGLObjects(), empty) << "after the last instance";
    for (int i = 0; i < 3; ++i) InstanceCycle(frame, i);
    EXPECT_EQ(CountGLObjects(), empty) << "after cycles with no other instance";
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
