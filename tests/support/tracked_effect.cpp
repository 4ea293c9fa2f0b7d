/*
 * Drives the effect one frame at a time over a test picture and reads back both the rendered
 * picture and the face that the instance tracked. SetUp builds the render target and the instance,
 * Frame pushes a picture through plugMain, and Face then copies the landmarks out of the
 * instance's textures. Around, Box and Inside turn those landmarks into pixel lists over which a
 * test can measure. The frame counter is shared by the frame methods, so time keeps running
 * forward across calls within one test.
 */
#include "tests/support/tracked_effect.h"

#include <algorithm>
#include <cmath>

#include "face/face_tables.h"
#include "face/face_tracker.h"
#include "gpu/gl.h"
#include "tests/support/effect_instance.h"
#include "tests/support/gl_test.h"

// Both textures are read back as four floats per texel, with one row per slot, so an entry lies at
// (slot * row width + column) * 4. The eye distance is the third channel of its texel, hence the +
// 2. The slot must be below kFaceSlots.
TrackedFace ReadFace(FFInstanceID instance, int slot) {
    const FaceTracker& tracker = EffectTracker(instance);
    const std::vector<float> face = ReadTextureRGBA(tracker.FaceTexture(), FaceCol::kWidth, kFaceSlots);
    const std::vector<float> lm = ReadTextureRGBA(tracker.LandmarkTexture(), kLandmarkCount, kFaceSlots);
    TrackedFace out;
    out.active = face[size_t(slot * FaceCol::kWidth + FaceCol::kState) * 4] > 0.5f;
    out.eyeDistance = face[size_t(slot * FaceCol::kWidth + FaceCol::kEyes) * 4 + 2];
    for (int i = 0; i < kLandmarkCount; ++i) {
        const float* p = &lm[size_t(slot * kLandmarkCount + i) * 4];
        out.points.push_back({p[0], p[1]});
    }
    return out;
}

// The radius scales with the face: 0.1 at an eye distance of 50 gives discs of 5 pixels. A pixel
// belongs to a disc when its centre does. Overlapping discs list a pixel more than once, and
// nothing is clipped to the picture.
std::vector<Pixel> Around(const TrackedFace& face, const int* landmarks, size_t count, float radius) {
    std::vector<Pixel> pixels;
    const float r = radius * face.eyeDistance;
    for (size_t k = 0; k < count; ++k) {
        const float cx = face.X(landmarks[k]), cy = face.Y(landmarks[k]);
        for (int y = int(cy - r); y <= int(cy + r) + 1; ++y)
            for (int x = int(cx - r); x <= int(cx + r) + 1; ++x)
                if (std::hypot(x + 0.5f - cx, y + 0.5f - cy) <= r) pixels.push_back({x, y});
    }
    return pixels;
}

// Both ends are included: landmarks from x 10.4 to 12.7 with margin 1 give columns 9 to 13. With
// no landmarks the start values leave the range reversed, so the list is empty.
std::vector<Pixel> Box(const TrackedFace& face, const int* landmarks, size_t count, float margin) {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (size_t k = 0; k < count; ++k) {
        x0 = std::min(x0, face.X(landmarks[k]));
        x1 = std::max(x1, face.X(landmarks[k]));
        y0 = std::min(y0, face.Y(landmarks[k]));
        y1 = std::max(y1, face.Y(landmarks[k]));
    }
    std::vector<Pixel> pixels;
    for (int y = int(y0 - margin); y <= int(y1 + margin); ++y)
        for (int x = int(x0 - margin); x <= int(x1 + margin); ++x) pixels.push_back({x, y});
    return pixels;
}

// Even-odd test: a pixel centre is inside when a ray from it crosses the outline an odd number of
// times, so the landmarks must be given in order around the outline.
std::vector<Pixel> Inside(const TrackedFace& face, const int* landmarks, size_t count) {
    std::vector<Pixel> pixels;
    for (const Pixel& p : Box(face, landmarks, count, 1.f)) {
        const float x = p.x + 0.5f, y = p.y + 0.5f;
        bool inside = false;
        for (size_t k = 0, j = count - 1; k < count; j = k++) {
            const float xa = face.X(landmarks[k]), ya = face.Y(landmarks[k]);
            const float xb = face.X(landmarks[j]), yb = face.Y(landmarks[j]);
            // An edge counts only when its ends lie on different sides of the pixel's row. That
            // counts a shared corner once and also keeps yb - ya from being zero in the division.
            if ((ya > y) != (yb > y) && x < xa + (y - ya) * (xb - xa) / (yb - ya)) inside = !inside;
        }
        if (inside) pixels.push_back(p);
    }
    return pixels;
}

void TrackedEffectTest::SetUp() {
    PluginTest::SetUp();
    // A failed ASSERT leaves SetUp at once, and GoogleTest then skips the test body, so tests may
    // rely on effect_ being set.
    ASSERT_TRUE(LoadImage(TestDataPath("astronaut.png"), photo_));
    ASSERT_TRUE(host_.Create(photo_.width, photo_.height, GL_RGBA8, false, 1));
    effect_ = Instantiate(photo_.width, photo_.height);
    ASSERT_NE(effect_, nullptr);
    plugin_.SetParam(effect_, kAllSkin, 0.f);
}

void TrackedEffectTest::TearDown() {
    host_.Release();
    PluginTest::TearDown();
}

FloatImage TrackedEffectTest::Frame(const FloatImage& picture) {
    const GLuint input = UploadImage(picture);
    const FFGLTextureStruct texture{FFUInt32(picture.width), FFUInt32(picture.height), FFUInt32(picture.width),
                                    FFUInt32(picture.height), input};
    glBindFramebuffer(GL_FRAMEBUFFER, host_.framebuffer);
    glViewport(0, 0, picture.width, picture.height);
    // Time comes from the running counter and not from the picture: the first frame is at 0, the
    // 31st at 1 second.
    plugin_.SetTime(effect_, frames_++ / 30.0);
    // EXPECT rather than ASSERT, so the input texture is still deleted after a failed call.
    EXPECT_EQ(plugin_.Process(effect_, &texture, host_.framebuffer), FF_SUCCESS);
    glDeleteTextures(1, &input);
    return ReadImage(host_.Texture(0), picture.width, picture.height);
}

FloatImage TrackedEffectTest::Frames(const FloatImage& picture, int count) {
    FloatImage out;
    for (int i = 0; i < count; ++i) out = Frame(picture);
    return out;
}

FloatImage TrackedEffectTest::CameraFrames(const FloatImage& picture, int count) {
    FloatImage out;
    for (int i = 0; i < count; ++i) {
        FloatImage moved = picture;
        float* texel = moved.At(moved.width / 128, moved.height / 72);
        // Every odd frame changes one red value by one 8-bit step, so no two frames in a row are
        // identical, as with a live camera. A value too small to lower is set to one step instead.
        // The change is made on a fresh copy, so it never adds up.
        if (frames_ % 2 == 1) texel[0] = texel[0] >= 1.f / 255.f ? texel[0] - 1.f / 255.f : 1.f / 255.f;
        out = Frame(moved);
    }
    return out;
}

void TrackedEffectTest::ZeroControls() {
    for (ParamIndex i : {kBlurLevel, kColorLevel, kRedLevel, kFaceThreed, kEyeBright, kToothWhiten, kRemovePouch,
                         kRemoveFolds, kFoundation, kLipstick, kBlush, kEyeshadow, kEyebrow})
        plugin_.SetParam(effect_, i, 0.f);
    for (uint32_t i : kShapeParams) plugin_.SetParam(effect_, i, 0.f);
}

// The checks do not stop the test, so a caller still receives the table's contents when no face is
// active.
TrackedFace TrackedEffectTest::Face() {
    TrackedFace face = ReadFace(effect_, 0);
    EXPECT_TRUE(face.active) << "no face tracked on the photo";
    EXPECT_GT(face.eyeDistance, 20.f);
    return face;
}
