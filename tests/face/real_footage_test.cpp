// The whole effect over a real webcam clip, through plugMain as a host runs
// it: every frame must be drawn with landmarks that belong to its own picture.
// The judge is a fresh run of MediaPipe's face mesh on the CPU (the original
// .tflite graph) on the picture of the frame, started from the drawn
// landmarks and cropped again from its own result, so it settles on what the
// model measures there. Lipstick is on, so a lag would be paint beside the
// lips; the lips' contour is what is compared.
//
// The clip is fetched by tools/fetch_footage.sh; without it (or without the
// MediaPipe models) these tests skip.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "face/face_table_layout.h"
#include "host/frame_io.h"
#include "plugin/param_table.h"
#include "tests/support/plugin_test.h"
#include "tests/support/reference_mesh.h"
#include "tests/support/tracked_effect.h"
#include "tests/support/webcam_footage.h"

namespace {

// Mean offset of the drawn lip contour from the fresh run's that counts as
// paint off the lips: about 5 % of this clip's eye distance of 55 pixels.
constexpr float kFewPixels = 3.f;
// Frames the face may take to come back after it returns to the picture
// (a search, its read-back and the first measurement), at 25 fps.
constexpr int kFindAgainFrames = 12;

MeshPoints PointsOf(const TrackedFace& face) { return face.points; }

class RealFootageTest : public PluginTest {
protected:
    void SetUp() override {
        PluginTest::SetUp();
        std::string error;
        if (!LoadFootage(kSourceFrames, &footage_, &error)) GTEST_SKIP() << error;
        if (!reference_.Load(&error)) GTEST_SKIP() << error << "; run tools/fetch_models.sh";
        width_ = footage_[0].width;
        height_ = footage_[0].height;
        ASSERT_TRUE(host_.Create(width_, height_));
        effect_ = Instantiate(width_, height_);
        ASSERT_NE(effect_, nullptr);
        plugin_.SetParam(effect_, kAllSkin, 0.f);
        plugin_.SetParam(effect_, kLipstick, 100.f);
    }

    void TearDown() override {
        host_.Release();
        PluginTest::TearDown();
    }

    // One host frame at the clip's rate; answers the picture the effect drew.
    Picture Frame(const Picture& picture) {
        Picture out;
        EXPECT_TRUE(host_.Upload(picture));
        const FFGLTextureStruct input = host_.Input();
        host_.BindOutput();
        plugin_.SetTime(effect_, frames_++ / kFootageFps);
        EXPECT_EQ(plugin_.Process(effect_, &input, host_.Framebuffer()), FF_SUCCESS);
        EXPECT_TRUE(host_.ReadOutput(&out));
        return out;
    }

    // The fresh run's offset of the lip contour from the drawn one, pixels.
    float LipError(const Picture& picture, const TrackedFace& drawn) {
        const MeshPoints fresh = reference_.Measure(picture, PointsOf(drawn), 2);
        return LipOffset(PointsOf(drawn), fresh);
    }

    static constexpr int kSourceFrames = 500;
    std::vector<Picture> footage_;
    ReferenceMesh reference_;
    HostFrame host_;
    FFInstanceID effect_ = nullptr;
    int width_ = 0, height_ = 0;
    int frames_ = 0;
};

struct Registration {
    int newPictures = 0;  // shown frames with a changed picture while a face was drawn
    int stale = 0;        // of them, drawn with exactly the previous frame's landmarks
    int checked = 0;      // compared with a fresh run
    int off = 0;          // lips more than kFewPixels off
    float worst = 0.f, sum = 0.f;
    int worstFrame = -1;
};

// A feed of the clip as a camera delivers it; extra marks each shown picture
// (an occluder, say) after the feed picks it.
struct FeedCase {
    const char* name;
    int shown;
    int speed;  // source frames per shown frame
    bool occluder;
};

void PrintTo(const FeedCase& c, std::ostream* out) { *out << c.name; }

class WebcamRegistration : public RealFootageTest, public ::testing::WithParamInterface<FeedCase> {};

// Every changed picture is drawn with landmarks of its own; the first new
// picture after repeats, and every fourth one besides, is compared with a
// fresh mesh run on it. Frames dropped make the jumps twice as long; a
// hand-like shape over the chin hides part of the face the mesh sees.
TEST_P(WebcamRegistration, EveryNewPictureIsDrawnWithItsOwnLandmarks) {
    const FeedCase& c = GetParam();
    const std::vector<int> feed = WebcamFeed(c.shown, c.speed);
    Registration r;
    TrackedFace previous;
    int newSinceCheck = 0;
    for (size_t i = 0; i < feed.size(); ++i) {
        Picture picture = footage_[size_t(feed[i]) % footage_.size()];
        if (c.occluder && previous.active) {
            // Over the chin as the last frame drew it, so it moves with the head
            // a frame late, as a resting hand does.
            const float eye = previous.eyeDistance;
            picture = WithOccluder(picture, previous.X(152), previous.Y(152) + 0.25f * eye, 0.75f * eye, 0.45f * eye);
        }
        Frame(picture);
        const TrackedFace drawn = ReadFace(effect_, 0);
        const bool changed = NewPicture(feed, i);
        if (changed && drawn.active && previous.active && i > 0) {
            r.newPictures += 1;
            if (drawn.points == previous.points) r.stale += 1;
            const bool afterRepeat = i >= 2 && !NewPicture(feed, i - 1);
            if (afterRepeat || ++newSinceCheck >= 4) {
                newSinceCheck = 0;
                const float e = LipError(picture, drawn);
                r.checked += 1;
                r.sum += e;
                if (e > kFewPixels) r.off += 1;
                if (e > r.worst) r.worst = e, r.worstFrame = int(i);
            }
        }
        previous = drawn;
    }
    std::printf("%s: %d new pictures drawn, %d with the previous frame's landmarks; lips against a fresh mesh run on "
                "%d of them: mean %.2f px, worst %.2f px (frame %d), %d more than %.0f px off\n",
                c.name, r.newPictures, r.stale, r.checked, r.sum / std::max(r.checked, 1), r.worst, r.worstFrame,
                r.off, kFewPixels);
    EXPECT_GT(r.newPictures, c.shown / 3) << "the face was not tracked through the clip";
    EXPECT_EQ(r.stale, 0);
    EXPECT_GT(r.checked, 20);
    EXPECT_EQ(r.off, 0);
}

INSTANTIATE_TEST_SUITE_P(RealFootage, WebcamRegistration,
                         ::testing::Values(FeedCase{"webcam", 200, 1, false}, FeedCase{"frames dropped", 200, 2, false},
                                           FeedCase{"hand over the chin", 160, 1, true}),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

// A clip in which the face leaves the picture and comes back: what is shown
// on frame i, whether a face is in it (0 none, 1 partly, 2 whole), and how far
// the shown picture is moved against the clip's (source frame, pixels right),
// so that the judge can follow the face across a cut.
struct LeaveCase {
    const char* name;
    int frames;
    std::function<Picture(const std::vector<Picture>&, int)> picture;
    std::function<int(int)> face;
    std::function<std::array<int, 2>(int)> source;
};

void PrintTo(const LeaveCase& c, std::ostream* out) { *out << c.name; }

// Pixels changed by the effect (a channel moved by more than 2 of 255) outside
// the box of the landmarks widened by `margin` eye distances, and below the
// chin by 1.5 (the face's skin goes on down the neck); with no landmarks, all
// changed pixels.
int ChangedOutside(const Picture& in, const Picture& out, const MeshPoints* face, float margin) {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    if (face != nullptr) {
        const float eye = EyeDistance(*face), m = margin * eye;
        for (const auto& p : *face) {
            x0 = std::min(x0, p[0] - m), x1 = std::max(x1, p[0] + m);
            y0 = std::min(y0, p[1] - m), y1 = std::max(y1, p[1] + 1.5f * eye);
        }
    }
    int changed = 0;
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x) {
            if (x >= x0 && x <= x1 && y >= y0 && y <= y1) continue;
            const uint8_t* a = in.Row(y) + 4 * x;
            const uint8_t* b = out.Row(y) + 4 * x;
            for (int c = 0; c < 3; ++c)
                if (std::abs(int(a[c]) - int(b[c])) > 2) {
                    changed += 1;
                    break;
                }
        }
    return changed;
}

// The active faces of every slot.
std::vector<TrackedFace> ActiveFaces(FFInstanceID effect) {
    std::vector<TrackedFace> faces;
    for (int slot = 0; slot < kFaceSlots; ++slot) {
        TrackedFace face = ReadFace(effect, slot);
        if (face.active) faces.push_back(std::move(face));
    }
    return faces;
}

class LeavingAndReturning : public RealFootageTest, public ::testing::WithParamInterface<LeaveCase> {};

// No paint, shape or smoothing where no face is, on any frame: pictures
// without a face come out unchanged, and with a face every change lies around
// the face a fresh mesh run finds in that picture (so paint left where the
// face was before a cut counts too). A returning face is found again within
// kFindAgainFrames, and every face drawn on a whole face sits on its lips.
TEST_P(LeavingAndReturning, NoPaintWhereNoFaceIs) {
    const LeaveCase& c = GetParam();
    int wrongFrames = 0, lipFrames = 0, lipOff = 0, returns = 0, late = 0;
    float worstLip = 0.f;
    int returnedAt = -1;  // the frame the face came back on, until it is tracked
    MeshPoints judged;    // the judge's last landmarks, and where the picture was then
    std::array<int, 2> judgedSource{0, 0};
    bool absent = false;
    for (int i = 0; i < c.frames; ++i) {
        const Picture in = c.picture(footage_, i);
        const Picture out = Frame(in);
        const std::vector<TrackedFace> drawn = ActiveFaces(effect_);
        const int face = c.face(i);
        int outside = 0;
        if (face == 0) {
            outside = ChangedOutside(in, out, nullptr, 0.f);
            absent = true;
        } else if (face == 2) {
            if (absent) {
                returns += 1;
                returnedAt = i;
                absent = false;
            }
            if (judged.empty() && !drawn.empty()) judged = PointsOf(drawn[0]);
            if (!judged.empty()) {
                // The judge follows the face from its last result, moved as the
                // picture moved; a jump in the clip gets a third run to settle.
                const std::array<int, 2> source = c.source(i);
                for (auto& p : judged) p[0] += float(source[1] - judgedSource[1]);
                const bool jump = std::abs(source[0] - judgedSource[0]) > 2;
                judged = reference_.Measure(in, judged, jump ? 3 : 2);
                judgedSource = source;
                outside = ChangedOutside(in, out, &judged, 0.6f);
                for (const TrackedFace& d : drawn) {
                    const float e = LipOffset(PointsOf(d), judged);
                    lipFrames += 1;
                    worstLip = std::max(worstLip, e);
                    if (e > kFewPixels) lipOff += 1;
                }
            }
            if (returnedAt >= 0 && !drawn.empty()) {
                if (i - returnedAt > kFindAgainFrames) late += 1;
                returnedAt = -1;
            }
        }
        if (outside > 0) {
            wrongFrames += 1;
            std::printf("%s frame %d: %d pixels changed where no face is (face %d, %zu drawn)\n", c.name, i, outside,
                        face, drawn.size());
        }
    }
    std::printf("%s: %d frames with changes where no face is; %d returns, %d found late, %d never; lips on %d faces "
                "drawn: worst %.2f px, %d more than %.0f px off\n",
                c.name, wrongFrames, returns, late, returnedAt >= 0 ? 1 : 0, lipFrames, worstLip, lipOff, kFewPixels);
    EXPECT_EQ(wrongFrames, 0);
    EXPECT_EQ(late, 0);
    EXPECT_LT(returnedAt, 0) << "a returning face was never found again";
    EXPECT_GT(lipFrames, c.frames / 3);
    EXPECT_EQ(lipOff, 0);
}

// Panned right until the face is out of the picture, held there, and back.
constexpr int kPanStart = 30, kPanFrames = 28, kPanHold = 20, kPanStep = 15;
int PanOffset(int i) {
    const int t = i - kPanStart;
    if (t < 0) return 0;
    if (t < kPanFrames) return kPanStep * t;
    if (t < kPanFrames + kPanHold) return kPanStep * kPanFrames;
    return std::max(0, kPanStep * kPanFrames - kPanStep * (t - kPanFrames - kPanHold));
}
constexpr int kBlackFrom = 35, kBlackTo = 50, kCutAt = 40, kCutSkip = 300, kCutShift = 120;

INSTANTIATE_TEST_SUITE_P(
    RealFootage, LeavingAndReturning,
    ::testing::Values(
        LeaveCase{"panned out and back", kPanStart + 2 * kPanFrames + kPanHold + 30,
                  [](const std::vector<Picture>& f, int i) { return Panned(f[size_t(i)], PanOffset(i)); },
                  // The face spans about x 140..260 of the clip.
                  [](int i) { return PanOffset(i) == 0 ? 2 : (PanOffset(i) > 270 ? 0 : 1); },
                  [](int i) { return std::array<int, 2>{i, PanOffset(i)}; }},
        LeaveCase{"black frames spliced", 100,
                  [](const std::vector<Picture>& f, int i) {
                      return i >= kBlackFrom && i < kBlackTo ? Black(f[size_t(i)]) : f[size_t(i)];
                  },
                  [](int i) { return i >= kBlackFrom && i < kBlackTo ? 0 : 2; },
                  [](int i) { return std::array<int, 2>{i, 0}; }},
        LeaveCase{"hard cut", 80,
                  // To the same room 120 pixels to the right, later in the clip.
                  [](const std::vector<Picture>& f, int i) {
                      return i < kCutAt ? f[size_t(i)] : Panned(f[size_t(kCutSkip + i)], kCutShift);
                  },
                  [](int) { return 2; },
                  [](int i) { return i < kCutAt ? std::array<int, 2>{i, 0} : std::array<int, 2>{kCutSkip + i, kCutShift}; }}),
    [](const auto& info) {
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

}  // namespace
