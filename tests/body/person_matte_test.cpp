// "Alpha" "Person" as a host runs it: Velvora.so through plugMain on real
// photos, the matte in the alpha of the host's framebuffer, measured against
// the segmentation network's own result and the photo's own edges.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "body/body_skin.h"
#include "face/face_tables.h"
#include "face/face_tracker.h"
#include "net/gpu_net.h"
#include "plugin/param_table.h"
#include "tests/support/effect_instance.h"
#include "tests/support/photo_effect.h"

namespace {

constexpr int kViewW = BodySkin::kViewWidth;
constexpr int kViewH = BodySkin::kViewHeight;
// From the first network result on (8 frames) and a few frames of blending.
constexpr int kSettled = 12;

float Luma(const float* c) { return 0.299f * c[0] + 0.587f * c[1] + 0.114f * c[2]; }

// A per-pixel map of the photo's size.
using Map = std::vector<float>;

// How well a map's edges sit on the photo's: the mean gradient of the photo's
// luma where the map changes, weighted by how much it changes.
double EdgeAlignment(const FloatImage& photo, const Map& map) {
    double weighted = 0.0, total = 0.0;
    const int w = photo.width, h = photo.height;
    for (int y = 1; y + 1 < h; ++y)
        for (int x = 1; x + 1 < w; ++x) {
            const float mx = map[size_t(y) * w + x + 1] - map[size_t(y) * w + x - 1];
            const float my = map[size_t(y + 1) * w + x] - map[size_t(y - 1) * w + x];
            const float gx = Luma(photo.At(x + 1, y)) - Luma(photo.At(x - 1, y));
            const float gy = Luma(photo.At(x, y + 1)) - Luma(photo.At(x, y - 1));
            const double m = std::hypot(mx, my);
            weighted += m * std::hypot(gx, gy);
            total += m;
        }
    return total > 0.0 ? weighted / total : 0.0;
}

double IntersectionOverUnion(const Map& a, const Map& b) {
    size_t both = 0, either = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        both += a[i] > 0.5f && b[i] > 0.5f;
        either += a[i] > 0.5f || b[i] > 0.5f;
    }
    return either > 0 ? double(both) / double(either) : 1.0;
}

}  // namespace

class MatteEffect : public PhotoEffect {
protected:
    // The output's alpha.
    static Map Alpha(const FloatImage& out) {
        Map alpha(size_t(out.width) * out.height);
        for (size_t i = 0; i < alpha.size(); ++i) alpha[i] = out.rgba[4 * i + 3];
        return alpha;
    }

    // The network's last result, upsampled bilinearly to the photo through
    // the view the mask records.
    Map Segmentation() const {
        const BodySkin& body = EffectBody(effect_);
        const GpuNet& net = body.Net();
        const std::vector<float> seg = ReadTextureRGBA(net.Output(net.LayerCount() - 1).Texture(0), kViewW, kViewH);
        const std::vector<float> mask = ReadTextureRGBA(body.MaskTexture(), kViewW, kViewH + 1);
        const float* roi = &mask[size_t(kViewH) * kViewW * 4];
        const float rot = roi[4];
        const float c = std::cos(-rot), s = std::sin(-rot);
        auto at = [&seg](int x, int y) {
            return seg[(size_t(std::clamp(y, 0, kViewH - 1)) * kViewW + std::clamp(x, 0, kViewW - 1)) * 4];
        };
        Map map(size_t(photo_.width) * photo_.height);
        for (int y = 0; y < photo_.height; ++y)
            for (int x = 0; x < photo_.width; ++x) {
                const float dx = x + 0.5f - roi[0], dy = y + 0.5f - roi[1];
                const float u = ((c * dx - s * dy) / roi[2] + 0.5f) * kViewW - 0.5f;
                const float v = ((s * dx + c * dy) / roi[3] + 0.5f) * kViewH - 0.5f;
                const int x0 = int(std::floor(u)), y0 = int(std::floor(v));
                const float fx = u - x0, fy = v - y0;
                map[size_t(y) * photo_.width + x] =
                    (1 - fy) * ((1 - fx) * at(x0, y0) + fx * at(x0 + 1, y0)) +
                    fy * ((1 - fx) * at(x0, y0 + 1) + fx * at(x0 + 1, y0 + 1));
            }
        return map;
    }

    // The output bytes of a fresh instance with these settings after kSettled frames.
    std::vector<unsigned char> Settled(const char* photo, float alpha, float allSkin) {
        Open(photo);
        plugin_.SetParam(effect_, kAlpha, alpha);
        plugin_.SetParam(effect_, kAllSkin, allSkin);
        const std::vector<unsigned char> bytes = ToBytes(Frames(kSettled));
        Close();
        return bytes;
    }
};

TEST_F(MatteEffect, FollowsTheNetworkAndSitsOnThePhotosEdges) {
    // People clearly apart from their background (the cameraman stands
    // behind his camera and tripod, which the network counts as his).
    for (const char* photo : {"grace_hopper.png", "astronaut.png"}) {
        SCOPED_TRACE(photo);
        ASSERT_NO_FATAL_FAILURE(Open(photo));
        plugin_.SetParam(effect_, kAlpha, 1.f);
        const Map matte = Alpha(Frames(kSettled));
        ASSERT_TRUE(EffectBody(effect_).MatteValid());
        const Map network = Segmentation();
        const double iou = IntersectionOverUnion(matte, network);
        const double edgeMatte = EdgeAlignment(photo_, matte), edgeNetwork = EdgeAlignment(photo_, network);
        std::printf("%s: intersection over union with the network %.3f; photo gradient along the edges: matte "
                    "%.4f, upsampled network %.4f\n",
                    photo, iou, edgeMatte, edgeNetwork);
        EXPECT_GT(iou, 0.92);
        EXPECT_GT(edgeMatte, 1.3 * edgeNetwork);
        Close();
    }
}

TEST_F(MatteEffect, ColourIsThePicturesAndPictureKeepsTheHostsAlpha) {
    struct Case {
        const char* photo;
        float allSkin;
    };
    for (const Case& c : {Case{"astronaut.png", 1.f}, Case{"grace_hopper.png", 0.f}}) {
        SCOPED_TRACE(c.photo);
        const std::vector<unsigned char> picture = Settled(c.photo, 0.f, c.allSkin);
        const std::vector<unsigned char> person = Settled(c.photo, 1.f, c.allSkin);
        ASSERT_EQ(picture.size(), person.size());
        size_t colourDiffers = 0, opaque = 0, cut = 0;
        for (size_t i = 0; i < picture.size(); i += 4) {
            colourDiffers += !std::equal(&picture[i], &picture[i + 3], &person[i]);
            opaque += picture[i + 3] == 255;
            cut += person[i + 3] == 0;
        }
        EXPECT_EQ(colourDiffers, 0u);
        EXPECT_EQ(opaque, picture.size() / 4) << "the photo is opaque; Picture passes its alpha through";
        EXPECT_GT(cut, picture.size() / 4 / 10) << "Person cuts the background away";
    }
}

TEST_F(MatteEffect, NobodyInThePictureMeansNoAlpha) {
    ASSERT_NO_FATAL_FAILURE(Open("rocket.png"));
    plugin_.SetParam(effect_, kAlpha, 1.f);
    const Map matte = Alpha(Frames(kSettled));
    EXPECT_EQ(*std::max_element(matte.begin(), matte.end()), 0.f);
}

TEST_F(MatteEffect, TrackedFacesAreInside) {
    ASSERT_NO_FATAL_FAILURE(Open("group_four_1280x720.png"));
    plugin_.SetParam(effect_, kAlpha, 1.f);
    const FloatImage out = Frames(kSettled);
    const std::vector<float> faces = ReadTextureRGBA(EffectTracker(effect_).FaceTexture(), FaceCol::kWidth, kFaceSlots);
    int tracked = 0;
    for (int b = 0; b < kFaceSlots; ++b) {
        if (faces[size_t(b * FaceCol::kWidth + FaceCol::kState) * 4] < 0.5f) continue;
        tracked += 1;
        // Eyes, nose and mouth: a square of 1.2 eye distances a side around
        // the point half an eye distance below the eyes' centre.
        const float* eyes = &faces[size_t(b * FaceCol::kWidth + FaceCol::kEyes) * 4];
        const int r = int(0.6f * eyes[2]), cx = int(eyes[0]), cy = int(eyes[1] + 0.5f * eyes[2]);
        float least = 1.f;
        for (int y = cy - r; y <= cy + r; ++y)
            for (int x = cx - r; x <= cx + r; ++x) least = std::min(least, out.At(x, y)[3]);
        EXPECT_EQ(least, 1.f) << "face slot " << b;
    }
    // The cameraman's turned head may take a few frames more.
    EXPECT_GE(tracked, 3);
}

TEST_F(MatteEffect, StillPictureKeepsItsMatteWithoutTheNetwork) {
    // Mouth, chin and neck: a person without a tracked face, so the face AI
    // keeps checking the picture for change.
    ASSERT_NO_FATAL_FAILURE(Open("astronaut_chin_320x180.png"));
    plugin_.SetParam(effect_, kAlpha, 1.f);
    plugin_.SetParam(effect_, kAllSkin, 0.f);
    // Still readings start a few frames in; 48 in a row make the picture still.
    const FloatImage settled = Frames(70);
    const int64_t slices = EffectBody(effect_).Counters().netSlices;
    const FloatImage later = Frames(12);
    EXPECT_EQ(EffectBody(effect_).Counters().netSlices, slices) << "the network ran on a still picture";
    EXPECT_EQ(ToBytes(later), ToBytes(settled));
    const Map matte = Alpha(settled);
    EXPECT_GT(*std::max_element(matte.begin(), matte.end()), 0.99f) << "no person in the matte";
}
