// The host's GL state survives every plugin call: whatever a busy host has
// bound (program, vertex array, buffers, textures on many units, separate read
// and draw framebuffers, scissor, blending, sRGB writes, masks) comes back,
// with no GL error. (Copies that share: plugin_gl_state_copies_test.cpp.)
// Also built into the Windows test runner.
#include <memory>

#include "gpu/gl.h"
#include "host/frame_io.h"
#include "plugin/face_diagnostics.h"
#include "plugin/param_table.h"
#include "tests/support/plugin_test.h"

namespace {

using PluginGLState = BusyHostTest;

TEST_F(PluginGLState, HostStateComesBackAfterEveryCall) {
    // A padded input texture and an output framebuffer larger than the picture.
    HostFrame frame;
    ASSERT_TRUE(frame.Create(40, 30, 64, 32, 48, 40));
    Picture picture;
    picture.Resize(40, 30);
    std::fill(picture.rgba.begin(), picture.rgba.end(), 200);
    ASSERT_TRUE(frame.Upload(picture));

    // "Alpha" "Picture", then "Person", whose matte pass draws on every frame.
    for (float alpha : {0.f, 1.f}) {
        SCOPED_TRACE(alpha > 0.5f ? "Person" : "Picture");
        HostGLState state = host_.Bind(frame.Framebuffer(), 3, 5, 40, 30);
        ASSERT_EQ(state.error, static_cast<unsigned>(GL_NO_ERROR));
        FFInstanceID instance = Instantiate(40, 30);
        ASSERT_NE(instance, nullptr);
        ASSERT_EQ(plugin_.SetParam(instance, kAlpha, alpha), FF_SUCCESS);
        EXPECT_EQ(HostGLState::Read(), state) << "after instantiate";

        FFGLTextureStruct input = frame.Input();
        struct Viewport {
            GLint x, y;
            GLsizei width, height;
        };
        // Exact size at an offset, then a larger viewport that resamples.
        const Viewport viewports[] = {{3, 5, 40, 30}, {3, 5, 40, 30}, {0, 0, 48, 40}, {1, 2, 20, 15}};
        int frameNumber = 0;
        for (const Viewport& viewport : viewports) {
            state = host_.Bind(frame.Framebuffer(), viewport.x, viewport.y, viewport.width, viewport.height);
            EXPECT_EQ(plugin_.SetTime(instance, frameNumber / 30.0), FF_SUCCESS);
            EXPECT_EQ(plugin_.Process(instance, &input, frame.Framebuffer()), FF_SUCCESS);
            EXPECT_EQ(HostGLState::Read(), state) << "after frame " << frameNumber;
            ++frameNumber;
        }
        // A refused frame changes nothing either.
        EXPECT_EQ(plugin_.Process(instance, nullptr, frame.Framebuffer()), FF_FAIL);
        EXPECT_EQ(HostGLState::Read(), state) << "after a refused frame";
        // Nor does the face records read that `velvora faces` asks for.
        const auto records = std::make_unique<FaceRecords>();
        EXPECT_EQ(plugin_.Call(kFaceRecordsCode, static_cast<void*>(records.get()), instance).UIntValue, FF_SUCCESS);
        EXPECT_EQ(HostGLState::Read(), state) << "after reading the face records";

        Deinstantiate(instance);
        EXPECT_EQ(HostGLState::Read(), state) << "after deinstantiate";
    }
}

}  // namespace
