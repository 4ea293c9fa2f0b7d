// The periodic status line: its text, the host-rate measurement behind its
// "behind" note, and its cadence through the built plugin.
#include <gtest/gtest.h>

#include <regex>

#include "host/frame_io.h"
#include "plugin/host_rate_meter.h"
#include "plugin/status_line.h"
#include "tests/face/face_fixture.h"
#include "tests/support/plugin_test.h"

// Each case starts from the same figures and changes a few of them, so the expected lines differ
// from the base line just where the change shows. The figures are chosen so that rounding, the sum
// of the skips and the optional notes can be seen in the text.
TEST(StatusLine, TextOfTheLine) {
    StatusLineFigures f;
    f.fps = 29.6;
    f.width = 1280;
    f.height = 720;
    f.facesTracked = 1;
    f.maxFaces = 2;
    f.restarts = 1;
    f.finderRuns = 12;
    f.frames = 1800;
    f.stillSkips = 3;
    f.repeatSkips = 900;
    f.steadySkips = 40;
    f.effectsWithFaces = 1;
    f.msMean = 4.251;
    f.msMax = 20.5;
    f.passesMean = 61.25;
    f.passesMax = 88;
    f.hostRate = 59.7;
    f.standardRate = 60;
    // 29.6 fps is printed as 30, and 943 is the sum of the three kinds of skip: 3 + 900 + 40. It
    // ends before the all skin state because the cases change that word.
    const std::string start =
        "Velvora 2.0.4: 30 fps, 1280x720, faces tracked 1 of max 2, restarts 1, face finder 12 of 1800 frames, "
        "face AI skipped 943 (still face 3, repeated camera pictures 900, steady motion 40), effects with faces 1, "
        "all skin ";
    // 61.25 is exact in binary, so rounding to one decimal is a tie, and the tie goes to the even
    // digit: 61.2, not 61.3. The host rate 59.7 is shown as 60.
    const std::string render = "render thread 4.25 ms/frame (max 20.50), passes 61.2/frame (max 88), host 60 of 60 fps";
    struct Case {
        const char* what;
        void (*change)(StatusLineFigures&);
        std::string text;
    };
    // The lambdas capture nothing, which lets them convert to the plain function pointer in Case.
    const Case cases[] = {
        {"no GPU sample yet", [](StatusLineFigures&) {}, start + "off, " + render + ", GPU time n/a"},
        {"GPU phases, all skin off",
         [](StatusLineFigures& s) {
             // The -1 stands for a phase without a time: it is printed as 0.00 and left out of the
             // sum, 1.5 + 2.25 + 0.5 = 4.25. A sum that took it in would read 3.25.
             s.gpuMs[0] = 1.5, s.gpuMs[1] = -1, s.gpuMs[2] = 2.25, s.gpuMs[3] = 0.5;
         },
         start + "off, " + render +
             ", GPU 4.25 ms/frame (face AI 1.50, all skin 0.00, face beauty 2.25, output 0.50)"},
        {"showing another copy's result",
         [](StatusLineFigures& s) {
             s.shownResultFrames = 1800, s.allSkin = "starting";
         },
         start + "starting, same picture as another copy of the effect: its result shown 1800 of 1800 frames, " +
             render + ", GPU time n/a"},
        {"using another copy's face AI, behind",
         [](StatusLineFigures& s) {
             // With behind set the note is "(behind)", although behindChanges is not zero either:
             // the present state wins over the past one.
             s.faceAiUsedFrames = 700, s.allSkin = "on", s.behind = true, s.behindChanges = 1;
         },
         start + "on, same picture as another copy of the effect: its face AI used 700 of 1800 frames, " + render +
             " (behind), GPU time n/a"},
        {"result taken by others, was behind",
         [](StatusLineFigures& s) {
             // Here behind is left alone and two changes are counted, into the state and out of
             // it, which gives "(was behind)".
             s.resultTakenFrames = 5, s.behindChanges = 2;
         },
         start + "off, result shown by other copies of the effect 5 of 1800 frames, " + render +
             " (was behind), GPU time n/a"},
    };
    for (const Case& c : cases) {
        // A fresh copy, so that one case's changes do not leak into the next.
        StatusLineFigures figures = f;
        c.change(figures);
        EXPECT_EQ(FormatStatusLine(figures), c.text) << c.what;
    }
}

// The meter is fed steady runs in one sequence, and each check depends on the runs before it: the
// same 50 fps counts as behind after 60 fps, and as the normal rate once it has lasted long
// enough.
TEST(StatusLine, BehindWhileSlowerThanTheRateItRanAt) {
    HostRateMeter meter;
    auto run = [&](double fps, double seconds) {
        // Feed takes the time since the previous frame in seconds, so 60 fps for 5 s is 300 steps
        // of 1/60 s.
        for (int i = 0; i < int(fps * seconds); ++i) meter.Feed(1.0 / fps);
    };
    run(60, 5);
    EXPECT_FALSE(meter.Behind());
    EXPECT_NEAR(meter.MeasuredRate(), 60, 0.5);
    EXPECT_EQ(meter.StandardRate(), 60);
    // The limit is 56.4 fps here, so 50 is clearly under it, while a rate such as 58 would not be.
    run(50, 5);  // 50 is below 0.94 x 60
    EXPECT_TRUE(meter.Behind());
    EXPECT_NEAR(meter.MeasuredRate(), 50, 0.5);
    run(60, 3);  // recovered
    EXPECT_FALSE(meter.Behind());
    // Going behind and recovering count as one change each.
    EXPECT_EQ(meter.BehindChanges(), 2);
    run(50, 30);  // once the 60 fps windows are gone, 50 is the rate itself
    EXPECT_FALSE(meter.Behind());
    EXPECT_EQ(meter.StandardRate(), 50);
    // Pauses and frames without a step are no measurement.
    const double before = meter.MeasuredRate();
    // The rate is compared exactly below, so a single one of these three steps entering the
    // measurement would show.
    meter.Feed(0.0);
    meter.Feed(3.0);
    meter.Feed(-1.0);
    EXPECT_EQ(meter.MeasuredRate(), before);
}

namespace {
// Adds nothing to the fixture; it gives the test below a suite name of its own.
class StatusLinePlugin : public PluginTest {};
}  // namespace

// Time comes from the test's own clock through SetTime, so a minute of cadence is checked without
// waiting for it, and the frame counts decide when a line is due.
TEST_F(StatusLinePlugin, FirstLineAfterThreeSecondsThenEveryMinute) {
    const Picture picture = Resampled(LoadTestPicture("coffee.png"), 64, 36);
    HostFrame frame;
    ASSERT_TRUE(frame.Create(64, 36));
    ASSERT_TRUE(frame.Upload(picture));
    FFInstanceID instance = Instantiate(64, 36);
    ASSERT_NE(instance, nullptr);
    PluginClient::EchoLog(false);
    // What creating the instance logged must not be counted below.
    PluginClient::ClearLog();
    // The prefix alone is not enough to tell a status line from other messages that may start the
    // same way, so " fps, " is looked for as well.
    auto statusLines = [] {
        std::vector<std::string> lines;
        for (const std::string& line : PluginClient::LogLines())
            if (line.rfind("Velvora 2.0.4: ", 0) == 0 && line.find(" fps, ") != std::string::npos)
                lines.push_back(line);
        return lines;
    };
    // The host clock: 30 frames per second, 25 for a while (behind), then 30 again.
    double time = 0.0;
    int frames = 0;
    // The clock moves on after the frame is drawn, so n frames from the start span n - 1 steps.
    // The lambda returns nothing, as the fatal assertions inside it require.
    auto run = [&](double fps, int count) {
        for (int i = 0; i < count; ++i) {
            ASSERT_EQ(plugin_.SetTime(instance, time), FF_SUCCESS);
            frame.BindOutput();
            const FFGLTextureStruct input = frame.Input();
            ASSERT_EQ(plugin_.Process(instance, &input, frame.Framebuffer()), FF_SUCCESS);
            time += 1.0 / fps;
            ++frames;
        }
    };
    run(30, 90);  // 89 steps: 2.97 s
    EXPECT_TRUE(statusLines().empty());
    // Frame 91 is due at 90 / 30 = 3 s, but the summed steps can fall just short of it, and then
    // frame 92 writes the line. This is why the pattern below takes 91 or 92 frames.
    run(30, 3);  // 3 s, give or take the rounding of the steps
    ASSERT_EQ(statusLines().size(), 1u);
    // Timings and skip counts depend on the machine, so they are matched by shape; the values that
    // the test fixes are written out. GPU times may not have arrived by the first line, so both
    // forms are allowed.
    const std::regex first(
        "Velvora 2\\.0\\.4: 30 fps, 64x36, faces tracked 0 of max 4, restarts 1, face finder [0-9]+ of 9[12] frames, "
        "face AI skipped [0-9]+ \\(still face [0-9]+, repeated camera pictures [0-9]+, steady motion [0-9]+\\), "
        "effects with faces 0, all skin (on|starting), render thread [0-9]+\\.[0-9]{2} ms/frame \\(max [0-9]+\\.[0-9]{2}\\), passes [0-9]+\\.[0-9]/frame "
        "\\(max [0-9]+\\), host 30 of 30 fps, (GPU time n/a|GPU [0-9.]+ ms/frame \\(face AI [0-9.]+, all skin "
        "[0-9.]+, face beauty [0-9.]+, output [0-9.]+\\))");
    EXPECT_TRUE(std::regex_match(statusLines()[0], first)) << statusLines()[0];

    // 20 s at 25 fps, which is below 0.94 x 30 = 28.2, so the host falls behind within this
    // minute.
    run(25, 25 * 20);
    // 1167 frames, or 38.9 s: long enough to recover, and short of the minute by a few frames.
    run(30, 30 * 39 - 3);
    EXPECT_EQ(statusLines().size(), 1u) << "59 s after the first line";
    // The last of these frames is at about 63.03 s on the clock, a minute after a first line at 3
    // s or one frame later.
    run(30, 33);
    ASSERT_EQ(statusLines().size(), 2u) << "60 s after the first line";
    const std::string second = statusLines()[1];
    EXPECT_NE(second.find(", host 30 of 30 fps (was behind), GPU "), std::string::npos) << second;
    EXPECT_NE(second.find(" frames, face AI skipped"), std::string::npos) << second;
    // The first line reported one restart; the count starts again after a line is written.
    EXPECT_NE(second.find("restarts 0"), std::string::npos) << second;
    // The log switch is static and outlives this test, so it is put back.
    PluginClient::EchoLog(true);
}
