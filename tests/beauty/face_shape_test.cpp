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
        host_.Release();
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
        for (uint32_t i : kShapeParams) plugin_.SetParam(instance, i, value);
    }

    // One camera frame at 30 frames per second through plugMain.
    FloatImage Frame(FFInstanceID instance, const FloatImage& picture) {
        if (host_.width != picture.width || host_.height != picture.height) {
            host_.Release();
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
        // As a live camera sends it: a picture repeated unchanged would hold
        // the first frame's landmarks. The pixel under the first sample of the
        // repeated-picture grid moves by 1/255 on every other frame.
        for (int i = 0; i < 10; ++i) {
            FloatImage live = picture;
            float* texel = live.At(live.width / 128, live.height / 72);
            if (i % 2 == 1) texel[0] = texel[0] >= 1.f / 255.f ? texel[0] - 1.f / 255.f : 1.f / 255.f;
            Frame(measuring, live);
        }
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

// With every shape control at 0 (or within a hundredth of a unit of it) the
// output is exactly what it would be without the warp, and every control acts
// on the next frame on each face of a group picture.
TEST_F(FaceShape, ZeroIsExactlyNoWarpAndEveryControlActsOnEveryFace) {
    FloatImage group;
    ASSERT_TRUE(LoadImage(TestDataPath("group_four_1280x720.png"), group));
    constexpr int kFrames = 5;
    // Without any warp from the first frame on.
    FFInstanceID first = Instantiate(group.width, group.height);
    SetShape(first, 0.f);
    const FloatImage unwarped = Frames(first, group, kFrames);
    Deinstantiate(first);

    // The same frames with the default shape, the last one with the controls
    // back at 0 but for one too small to count. The instance takes the slot
    // the first one had, so its skin model updates on the same frames.
    FFInstanceID effect = Instantiate(group.width, group.height);
    const FloatImage shaped = Frames(effect, group, kFrames - 1);
    SetShape(effect, 0.f);
    plugin_.SetParam(effect, kChin, 0.005f);
    const FloatImage back = Frame(effect, group);
    EXPECT_EQ(DifferingPixels(back, unwarped), 0);
    plugin_.SetParam(effect, kChin, 0.f);

    // The three frontal faces (the small profile on the right is too weak
    // for the face mesh).
    std::vector<Landmarks> faces;
    for (int slot = 0; slot < kFaceSlots; ++slot)
        if (Landmarks face = ReadLandmarks(effect, slot); face.found) faces.push_back(face);
    ASSERT_EQ(faces.size(), 3u);
    // Changed pixels on each face's box, against the unwarped output.
    auto changedPerFace = [&](const FloatImage& out) {
        std::vector<int> changed;
        const auto a = ToBytes(out), b = ToBytes(unwarped);
        for (const Landmarks& face : faces) {
            int count = 0;
            for (int y = 0; y < group.height; ++y)
                for (int x = 0; x < group.width; ++x) {
                    const size_t k = 4 * (size_t(y) * group.width + x);
                    if (InReach(face, x, y) && !std::equal(&a[k], &a[k + 3], &b[k])) ++count;
                }
            changed.push_back(count);
        }
        return changed;
    };
    for (int count : changedPerFace(shaped)) EXPECT_GT(count, 200) << "the default shape changes every face";

    for (uint32_t control : kShapeParams) {
        for (float value : {kParamTable[control].maximum, kParamTable[control].minimum}) {
            if (value == 0.f) continue;
            plugin_.SetParam(effect, control, value);
            const std::vector<int> changed = changedPerFace(Frame(effect, group));
            plugin_.SetParam(effect, control, 0.f);
            for (size_t f = 0; f < changed.size(); ++f)
                EXPECT_GT(changed[f], 100) << kParamTable[control].name << " " << value << " on face " << f;
        }
    }
}

// A head turned towards the side: the field reaches the picture through the
// head pose, foreshortened like the face, the map never folds over, and the
// ring keeps everything beyond it unchanged.
TEST_F(FaceShape, TurnedHeadIsForeshortenedAndKeepsItsRing) {
    FloatImage photo;
    ASSERT_TRUE(LoadImage(TestDataPath("face_turned_cameraman.png"), photo));
    FFInstanceID effect = Plain(photo.width, photo.height);
    const FloatImage base = Frames(effect, photo, 16);
    const Landmarks face = ReadLandmarks(effect);
    ASSERT_TRUE(face.found);

    // The pose: picture pixels per canonical centimetre, how far the face's
    // own x axis is foreshortened on the screen, and the face's weight.
    const std::vector<float> pose = ReadTextureRGBA(EffectTracker(effect).PoseTexture(), PoseCol::kWidth, kFaceSlots);
    const std::vector<float> table = ReadTextureRGBA(EffectTracker(effect).FaceTexture(), FaceCol::kWidth, kFaceSlots);
    const float scale = pose[3], foreshortening = pose[0];
    const float weight = table[size_t(FaceCol::kMotion) * 4 + 1] * table[size_t(FaceCol::kTrust) * 4];
    std::printf("turned head: x axis foreshortened to %.2f, face weight %.2f\n", foreshortening, weight);
    ASSERT_LT(foreshortening, 0.9f) << "the head is not turned";

    for (ParamIndex control : {kCheekThinning, kCheekSmall, kJaw, kEyeEnlarging}) {
        SCOPED_TRACE(kParamTable[control].name);
        plugin_.SetParam(effect, control, 100.f);
        const FloatImage out = Frame(effect, photo);
        plugin_.SetParam(effect, control, 0.f);

        // Nothing beyond the ring changes.
        int outside = 0, changedOutside = 0;
        const auto a = ToBytes(out), b = ToBytes(base);
        for (int y = 0; y < photo.height; ++y)
            for (int x = 0; x < photo.width; ++x) {
                if (InReach(face, x, y)) continue;
                const size_t k = 4 * (size_t(y) * photo.width + x);
                ++outside;
                changedOutside += !std::equal(&a[k], &a[k + 3], &b[k]);
            }
        EXPECT_GT(outside, photo.width * photo.height / 3);
        EXPECT_EQ(changedOutside, 0);

        // The backward map keeps its orientation everywhere it was drawn:
        // the warp tears and folds nothing.
        const std::vector<float> warp =
            ReadTextureRGBA(EffectBeauty(effect).Targets().warp.Texture(0), kTileRes,
                            kTileRes * EffectBeauty(effect).Targets().rows);
        auto at = [&](int x, int y) { return &warp[4 * (size_t(y) * kTileRes + x)]; };
        int drawn = 0, folded = 0;
        for (int y = 0; y + 1 < kTileRes; ++y)
            for (int x = 0; x + 1 < kTileRes; ++x) {
                const float *p = at(x, y), *px = at(x + 1, y), *py = at(x, y + 1);
                if (p[3] < 0.999f || px[3] < 0.999f || py[3] < 0.999f) continue;
                ++drawn;
                // Source point per texel step: identity plus the change of the offset.
                const float jxx = 1.f + kTileRes * (px[0] - p[0]), jyx = kTileRes * (px[1] - p[1]);
                const float jxy = kTileRes * (py[0] - p[0]), jyy = 1.f + kTileRes * (py[1] - p[1]);
                folded += jxx * jyy - jxy * jyx <= 0.f;
            }
        EXPECT_GT(drawn, 20000);
        EXPECT_LT(folded, drawn / 500) << folded << " of " << drawn << " texels fold over";
    }

    // Cheek thinning, narrowing and a smaller face at 100 together move the
    // cheek centre (landmark 205) of the canonical face 0.169 eye distances
    // (8.89172 cm each) towards the centre line. Turned with the face, that is
    // foreshortened on the screen by the head's turn (the far cheek lies
    // behind the nose on this photo).
    for (ParamIndex control : {kCheekThinning, kCheekNarrow, kCheekSmall}) plugin_.SetParam(effect, control, 100.f);
    const FloatImage thinner = Frame(effect, photo);
    const float expected = 0.169f * 8.89172f * scale * foreshortening * weight;
    const auto shift = ContentShift(base, thinner, face.X(205), face.Y(205));
    std::printf("near cheek moved %.2f pixels across, %.2f expected, %.2f if not foreshortened\n", shift[0],
                expected, expected / foreshortening);
    EXPECT_NEAR(shift[0], expected, 0.2f * expected + 0.3f);
}

// A chin on the lower edge of the picture: the shape change fades out towards
// the edge, so no output row repeats the edge row, and the chin still moves.
TEST_F(FaceShape, ChinOnThePictureEdgeTakesNothingFromBeyondIt) {
    FloatImage full;
    ASSERT_TRUE(LoadImage(TestDataPath("astronaut.png"), full));
    const FloatImage photo = CropImage(full, 0, 0, full.width, 180);  // the chin ends on row 177
    FFInstanceID effect = Plain(photo.width, photo.height);
    const FloatImage base = Frames(effect, photo, 6);
    const Landmarks face = ReadLandmarks(effect);
    ASSERT_TRUE(face.found);
    ASSERT_GT(face.Y(152), photo.height - 0.1f * face.eyeDistance) << "the chin is not on the edge";

    const int x0 = int(face.X(152) - 0.4f * face.eyeDistance), x1 = int(face.X(152) + 0.4f * face.eyeDistance);
    const int last = photo.height - 1;
    // Rows above the last one that look like it, to one grey level.
    auto edgeRepeats = [&](const FloatImage& p) {
        int rows = 0;
        for (int y = last - int(0.5f * face.eyeDistance); y < last; ++y) {
            double sum = 0;
            for (int x = x0; x <= x1; ++x)
                for (int c = 0; c < 3; ++c) sum += std::fabs(p.At(x, y)[c] - p.At(x, last)[c]);
            rows += sum / (3.0 * (x1 - x0 + 1)) < 1.0 / 255.0;
        }
        return rows;
    };
    const int inputRepeats = edgeRepeats(photo);
    for (float chin : {50.f, -50.f}) {
        plugin_.SetParam(effect, kChin, chin);
        const FloatImage out = Frame(effect, photo);
        plugin_.SetParam(effect, kChin, 0.f);
        std::vector<Pixel> chinArea;
        for (int y = last - int(0.4f * face.eyeDistance); y <= last; ++y)
            for (int x = x0; x <= x1; ++x) chinArea.push_back({x, y});
        std::printf("Chin %.0f on the edge: %d rows repeat the edge row (input %d); chin area changed by %.4f\n", chin,
                    edgeRepeats(out), inputRepeats, MeanAbsDifference(out, base, chinArea));
        EXPECT_LE(edgeRepeats(out), inputRepeats) << "Chin " << chin;
        EXPECT_GT(MeanAbsDifference(out, base, chinArea), 0.005) << "Chin " << chin;
    }
}

// On a still photo with fresh camera noise each frame, the face outline with
// the default shape flickers no more than without any shape change: the field
// carries no landmark noise.
TEST_F(FaceShape, DefaultShapeAddsNoFlickerAtTheOutline) {
    FloatImage photo;
    ASSERT_TRUE(LoadImage(TestDataPath("astronaut.png"), photo));
    FFInstanceID effect = Instantiate(photo.width, photo.height);
    plugin_.SetParam(effect, kAllSkin, 0.f);
    std::mt19937 random(5);
    auto flicker = [&](int settle, int count, const std::vector<Pixel>* band) {
        FloatImage previous;
        double change = 0;
        for (int i = 0; i < settle + count; ++i) {
            const FloatImage out = Frame(effect, WithNoise(photo, random, 0.03f));
            if (i > settle && band != nullptr) change += MeanAbsDifference(out, previous, *band);
            previous = out;
        }
        return change / (count - 1);
    };
    SetShape(effect, 0.f);
    flicker(8, 1, nullptr);
    const Landmarks face = ReadLandmarks(effect);
    ASSERT_TRUE(face.found);
    const std::vector<Pixel> band = NearOutline(face, 0.15f, photo.width, photo.height);
    const double without = flicker(0, 14, &band);
    for (uint32_t i : kShapeParams) plugin_.SetParam(effect, i, kParamTable[i].defaultValue);
    const double with = flicker(3, 14, &band);
    std::printf("frame-to-frame change at the outline: %.5f with the default shape, %.5f without\n", with, without);
    EXPECT_LE(with, 1.05 * without);
}
