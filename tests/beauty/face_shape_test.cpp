// The face-shape controls through the built plugin on real photos. The shape
// change is measured with the face tracker itself: the output goes through a
// fresh instance of the effect (all controls off) and its landmarks are
// compared with those it finds on the input.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <vector>

#include "beauty/beauty_renderer.h"
#include "face/face_tables.h"
#include "face/face_tracker.h"
#include "gpu/gl.h"
#include "gpu/render_target.h"
#include "plugin/param_table.h"
#include "tests/support/effect_instance.h"
#include "tests/support/float_image.h"
#include "tests/support/gl_test.h"
#include "tests/support/picture_measures.h"
#include "tests/support/plugin_test.h"

namespace {

constexpr int kOutline[36] = {10,  338, 297, 332, 284, 251, 389, 356, 454, 323, 361, 288,
                              397, 365, 379, 378, 400, 377, 152, 148, 176, 149, 150, 136,
                              172, 58,  132, 93,  234, 127, 162, 21,  54,  103, 67,  109};

struct Landmarks {
    bool found = false;
    float eyeDistance = 0.f;
    std::vector<std::array<float, 2>> p;  // picture pixels, y down

    float X(int i) const { return p[size_t(i)][0]; }
    float Y(int i) const { return p[size_t(i)][1]; }
    float Dist(int a, int b) const { return std::hypot(X(a) - X(b), Y(a) - Y(b)); }
};

Landmarks ReadLandmarks(FFInstanceID instance, int slot = 0) {
    const FaceTracker& tracker = EffectTracker(instance);
    const std::vector<float> face = ReadTextureRGBA(tracker.FaceTexture(), FaceCol::kWidth, kFaceSlots);
    const std::vector<float> lm = ReadTextureRGBA(tracker.LandmarkTexture(), kLandmarkCount, kFaceSlots);
    Landmarks out;
    out.found = face[size_t(slot * FaceCol::kWidth + FaceCol::kState) * 4] > 0.5f;
    out.eyeDistance = face[size_t(slot * FaceCol::kWidth + FaceCol::kEyes) * 4 + 2];
    for (int i = 0; i < kLandmarkCount; ++i) {
        const float* q = &lm[size_t(slot * kLandmarkCount + i) * 4];
        out.p.push_back({q[0], q[1]});
    }
    return out;
}

// Everything the face and its ring can reach: the outline pushed out from the
// nose tip well beyond the ring's widest reach, boxed.
bool InReach(const Landmarks& face, int x, int y) {
    float box[4] = {1e9f, 1e9f, -1e9f, -1e9f};
    for (int i : kOutline) {
        const float px = face.X(1) + 1.9f * (face.X(i) - face.X(1)), py = face.Y(1) + 1.9f * (face.Y(i) - face.Y(1));
        box[0] = std::min(box[0], px);
        box[1] = std::min(box[1], py);
        box[2] = std::max(box[2], px);
        box[3] = std::max(box[3], py);
    }
    return x + 1 >= box[0] && x <= box[2] && y + 1 >= box[1] && y <= box[3];
}

// Pixels within `width` eye distances of an outline landmark.
std::vector<Pixel> NearOutline(const Landmarks& face, float width, int pictureWidth, int pictureHeight) {
    std::vector<Pixel> pixels;
    const float r = width * face.eyeDistance;
    for (int y = 2; y < pictureHeight - 2; ++y)
        for (int x = 2; x < pictureWidth - 2; ++x)
            for (int i : kOutline)
                if (std::hypot(x + 0.5f - face.X(i), y + 0.5f - face.Y(i)) <= r) {
                    pixels.push_back({x, y});
                    break;
                }
    return pixels;
}

// How far the picture content around (x, y) moved from `before` to `after`:
// the shift of an 11 x 11 patch that matches best, to a tenth of a pixel.
std::array<float, 2> ContentShift(const FloatImage& before, const FloatImage& after, float x, float y) {
    constexpr int kHalf = 5, kReach = 12;
    const int cx = int(x), cy = int(y);
    auto cost = [&](int dx, int dy) {
        double sum = 0;
        for (int j = -kHalf; j <= kHalf; ++j)
            for (int i = -kHalf; i <= kHalf; ++i) {
                const int ax = std::clamp(cx + i, 0, before.width - 1), ay = std::clamp(cy + j, 0, before.height - 1);
                const int bx = std::clamp(ax + dx, 0, after.width - 1), by = std::clamp(ay + dy, 0, after.height - 1);
                const double d = Luma(after.At(bx, by)) - Luma(before.At(ax, ay));
                sum += d * d;
            }
        return sum;
    };
    int bestX = 0, bestY = 0;
    double best = 1e30;
    for (int dy = -kReach; dy <= kReach; ++dy)
        for (int dx = -kReach; dx <= kReach; ++dx)
            if (const double c = cost(dx, dy); c < best) {
                best = c;
                bestX = dx;
                bestY = dy;
            }
    // A parabola through the best cost and its neighbours on each axis.
    auto refine = [&](double minus, double plus) {
        const double curve = minus + plus - 2 * best;
        return curve > 1e-12 ? float(std::clamp(0.5 * (minus - plus) / curve, -0.5, 0.5)) : 0.f;
    };
    return {bestX + refine(cost(bestX - 1, bestY), cost(bestX + 1, bestY)),
            bestY + refine(cost(bestX, bestY - 1), cost(bestX, bestY + 1))};
}

int DifferingPixels(const FloatImage& a, const FloatImage& b) {
    const auto x = ToBytes(a), y = ToBytes(b);
    int count = 0;
    for (size_t k = 0; k < x.size(); k += 4) count += !std::equal(&x[k], &x[k + 3], &y[k]);
    return count;
}

}  // namespace

class FaceShape : public PluginTest {
protected:
    void TearDown() override {
        host_.Destroy();
        PluginTest::TearDown();
    }

    // An instance with every control that changes the picture at 0.
    FFInstanceID Plain(int width, int height) {
        FFInstanceID instance = Instantiate(width, height);
        for (ParamIndex i : {kBlurLevel, kColorLevel, kRedLevel, kFaceThreed, kEyeBright, kToothWhiten, kRemovePouch,
                             kRemoveFolds, kFoundation, kAllSkin})
            plugin_.SetParam(instance, i, 0.f);
        SetShape(instance, 0.f);
        return instance;
    }
    void SetShape(FFInstanceID instance, float value) {
        for (uint32_t i = kCheekThinning; i <= kJaw; ++i) plugin_.SetParam(instance, i, value);
    }

    // One camera frame at 30 frames per second through plugMain.
    FloatImage Frame(FFInstanceID instance, const FloatImage& picture) {
        if (host_.width != picture.width || host_.height != picture.height) {
            host_.Destroy();
            EXPECT_TRUE(host_.Create(picture.width, picture.height, GL_RGBA8, false, 1));
        }
        const GLuint input = UploadImage(picture);
        const FFGLTextureStruct texture{FFUInt32(picture.width), FFUInt32(picture.height), FFUInt32(picture.width),
                                        FFUInt32(picture.height), input};
        glBindFramebuffer(GL_FRAMEBUFFER, host_.framebuffer);
        glViewport(0, 0, picture.width, picture.height);
        plugin_.SetTime(instance, frames_[instance]++ / 30.0);
        EXPECT_EQ(plugin_.Process(instance, &texture, host_.framebuffer), FF_SUCCESS);
        glDeleteTextures(1, &input);
        return ReadImage(host_.Texture(0), picture.width, picture.height);
    }
    FloatImage Frames(FFInstanceID instance, const FloatImage& picture, int count) {
        FloatImage out;
        for (int i = 0; i < count; ++i) out = Frame(instance, picture);
        return out;
    }

    // The landmarks the face tracker finds on a still picture, by a fresh
    // instance that changes nothing and steadies nothing.
    Landmarks Measure(const FloatImage& picture) {
        FFInstanceID measuring = Plain(picture.width, picture.height);
        plugin_.SetParam(measuring, kAntiFlicker, 0.f);
        Frames(measuring, picture, 10);
        const Landmarks found = ReadLandmarks(measuring);
        Deinstantiate(measuring);
        EXPECT_TRUE(found.found) << "no face found";
        return found;
    }

    RenderTarget host_;
    std::map<FFInstanceID, int> frames_;
};

// Each control at an extreme moves what its name says, as the face tracker
// sees it on the output; the slider acts on the very next frame.
TEST_F(FaceShape, ControlsMoveTheFaceAsTheTrackerSeesIt) {
    FloatImage photo;
    ASSERT_TRUE(LoadImage(TestDataPath("astronaut.png"), photo));
    const Landmarks in = Measure(photo);
    ASSERT_TRUE(in.found);
    const float eye = in.eyeDistance;

    // Each case: where the content at tracked landmarks moves (in eye
    // distances, the direction the name says), and, where the change is large
    // enough for the tracker's face model to follow, what the tracker finds on
    // the output.
    struct Case {
        ParamIndex control;
        float value;
        std::vector<std::array<float, 3>> moves;  // landmark, expected move x and y, eye distances
        std::function<float(const Landmarks& out)> tracked;  // nullptr: not followed by the tracker
        float low, high;
    };
    auto jawWidthRatio = [&](const Landmarks& out) { return out.Dist(172, 397) / in.Dist(172, 397); };
    auto chinDown = [&](const Landmarks& out) { return (out.Y(152) - in.Y(152)) / eye; };
    const Case cases[] = {
        {kEyeEnlarging, 100, {{33, -0.031f, 0.f}, {263, 0.031f, 0.f}}, nullptr, 0, 0},
        {kCheekThinning, 100, {{172, 0.12f, 0.f}, {397, -0.12f, 0.f}}, jawWidthRatio, 0.8f, 0.95f},
        {kChin, 50, {{152, 0.f, 0.144f}}, chinDown, 0.015f, 0.2f},
        {kChin, -50, {{152, 0.f, -0.144f}}, chinDown, -0.2f, -0.04f},
        {kNose, 100, {{129, 0.063f, 0.f}, {358, -0.063f, 0.f}}, nullptr, 0, 0},
    };

    FFInstanceID effect = Plain(photo.width, photo.height);
    Frames(effect, photo, 6);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(kParamTable[c.control].name) + " " + std::to_string(int(c.value)));
        plugin_.SetParam(effect, c.control, c.value);
        const FloatImage out = Frame(effect, photo);
        plugin_.SetParam(effect, c.control, 0.f);
        for (const auto& m : c.moves) {
            const int i = int(m[0]);
            const auto shift = ContentShift(photo, out, in.X(i), in.Y(i));
            std::printf("%s %.0f: landmark %d moved (%.3f, %.3f) eye distances, expected (%.3f, %.3f)\n",
                        kParamTable[c.control].name, c.value, i, shift[0] / eye, shift[1] / eye, m[1], m[2]);
            // The head is upright and frontal: the face frame is the picture's, the
            // face's opacity after six frames about 0.9.
            EXPECT_NEAR(shift[0] / eye, m[1], 0.25f * std::hypot(m[1], m[2]) + 0.006f) << "landmark " << i;
            EXPECT_NEAR(shift[1] / eye, m[2], 0.25f * std::hypot(m[1], m[2]) + 0.006f) << "landmark " << i;
        }
        if (c.tracked) {
            const Landmarks shaped = Measure(out);
            ASSERT_TRUE(shaped.found);
            const float change = c.tracked(shaped);
            std::printf("%s %.0f: the tracker on the output measures %.3f\n", kParamTable[c.control].name, c.value, change);
            EXPECT_GE(change, c.low);
            EXPECT_LE(change, c.high);
        }
    }
    // Back at 0 the landmarks stay where they were.
    const Landmarks back = Measure(Frame(effect, photo));
    float worst = 0.f;
    for (int i = 0; i < kLandmarkCount; ++i) worst = std::max(worst, std::hypot(back.X(i) - in.X(i), back.Y(i) - in.Y(i)));
    EXPECT_LT(worst / eye, 0.01f);
}
