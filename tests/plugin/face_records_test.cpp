// The face records a host asks an instance for through plugMain (the
// diagnostic code `velvora faces` uses): only a live instance answers, and
// only into a record of the layout both sides share. (That the call gives the
// host's GL state back: plugin_gl_state_test.cpp.)
#include <algorithm>
#include <memory>

#include "host/frame_io.h"
#include "plugin/face_diagnostics.h"
#include "tests/support/plugin_test.h"

namespace {

using FaceRecordsCall = PluginTest;

TEST_F(FaceRecordsCall, AnswersOnlyALiveInstanceWithARecordOfItsOwnLayout) {
    HostFrame frame;
    ASSERT_TRUE(frame.Create(40, 30));
    Picture picture;
    picture.Resize(40, 30);
    std::fill(picture.rgba.begin(), picture.rgba.end(), 200);
    ASSERT_TRUE(frame.Upload(picture));
    FFInstanceID instance = Instantiate(40, 30);
    ASSERT_NE(instance, nullptr);
    const FFGLTextureStruct input = frame.Input();
    frame.BindOutput();
    ASSERT_EQ(plugin_.Process(instance, &input, frame.Framebuffer()), FF_SUCCESS);

    struct Case {
        const char* name;
        bool live;
        int sizeChange;
        FFUInt32 answer;
    };
    const Case cases[] = {
        {"the instance's records", true, 0, FF_SUCCESS},
        {"no instance", false, 0, FF_FAIL},
        {"a smaller record", true, -1, FF_FAIL},
        {"a larger record", true, 4, FF_FAIL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto records = std::make_unique<FaceRecords>();
        records->size = static_cast<uint32_t>(int(sizeof(FaceRecords)) + c.sizeChange);
        records->slots[0].presence = -1.f;  // a mark the plugin overwrites only when it answers
        const FFMixed answer = plugin_.Call(kFaceRecordsCode, static_cast<void*>(records.get()),
                                            c.live ? instance : nullptr);
        EXPECT_EQ(answer.UIntValue, c.answer);
        // A flat grey picture has no face: every slot reads as neither tracked nor ended.
        EXPECT_EQ(records->slots[0].presence, c.answer == FF_SUCCESS ? 0.f : -1.f);
        for (const FaceRecord& r : records->slots) EXPECT_EQ(r.active + r.ended, 0);
    }
    Deinstantiate(instance);
}

}  // namespace
