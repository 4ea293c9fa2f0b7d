// What the host gets back: the picture texel for texel at the picture's size,
// also from a padded host texture and at an offset viewport; a smooth
// resampling without texels from the padding in a larger viewport.
#include <cmath>
#include <cstdlib>
#include <string>

#include "gpu/gl.h"
#include "host/frame_io.h"
#include "host/picture_file.h"
#include "tests/support/plugin_test.h"

namespace {

class PluginOutput : public PluginTest {
protected:
    // One frame through a fresh instance into the frame's framebuffer, which
    // the host has cleared to `clear`; viewport in framebuffer pixels.
    void RunFrame(HostFrame& frame, const int viewport[4], uint8_t clear) {
        FFInstanceID instance = Instantiate(viewport[2], viewport[3]);
        ASSERT_NE(instance, nullptr);
        frame.BindOutput();
        glClearColor(clear / 255.f, clear / 255.f, clear / 255.f, 1.f);
        glClear(GL_COLOR_BUFFER_BIT);
        glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        FFGLTextureStruct input = frame.Input();
        ASSERT_EQ(plugin_.SetTime(instance, 0.0), FF_SUCCESS);
        ASSERT_EQ(plugin_.Process(instance, &input, frame.Framebuffer()), FF_SUCCESS);
        Deinstantiate(instance);
    }
};

struct ExactCase {
    const char* what;
    int hardwareWidth, hardwareHeight;  // the host texture around the 299 x 201 picture
    int framebufferWidth, framebufferHeight;
    int viewportX, viewportY;
};

TEST_F(PluginOutput, PictureComesBackTexelForTexel) {
    Picture picture;
    std::string error;
    ASSERT_TRUE(ReadPicture(TestDataPath("coffee.png"), &picture, &error)) << error;
    const int width = picture.width, height = picture.height;
    const ExactCase cases[] = {
        {"plain texture", width, height, width, height, 0, 0},
        {"padded texture", 512, 256, width, height, 0, 0},
        {"viewport at an offset in a larger framebuffer", 300, 210, width + 13, height + 10, 6, 4},
    };
    for (const ExactCase& c : cases) {
        SCOPED_TRACE(c.what);
        HostFrame frame;
        ASSERT_TRUE(frame.Create(width, height, c.hardwareWidth, c.hardwareHeight, c.framebufferWidth,
                                 c.framebufferHeight));
        ASSERT_TRUE(frame.Upload(picture));
        const int viewport[4] = {c.viewportX, c.viewportY, width, height};
        RunFrame(frame, viewport, 7);
        Picture output;
        ASSERT_TRUE(frame.ReadOutput(&output));

        // Top-down rows: the viewport starts viewportY rows above the bottom.
        const int top = c.framebufferHeight - c.viewportY - height;
        int wrong = 0, outside = 0;
        for (int y = 0; y < output.height; ++y) {
            for (int x = 0; x < output.width; ++x) {
                const uint8_t* got = output.Row(y) + 4 * x;
                const int px = x - c.viewportX, py = y - top;
                if (px >= 0 && px < width && py >= 0 && py < height) {
                    const uint8_t* want = picture.Row(py) + 4 * px;
                    wrong += std::equal(got, got + 4, want) ? 0 : 1;
                } else {
                    outside += (got[0] == 7 && got[3] == 255) ? 0 : 1;
                }
            }
        }
        EXPECT_EQ(wrong, 0) << "pixels of the picture that changed";
        EXPECT_EQ(outside, 0) << "pixels outside the viewport that the plugin touched";
    }
}

// The reference: bilinear filtering of the picture alone, its edge texels
// repeated, at the centre of each viewport pixel.
float Bilinear(const Picture& picture, int channel, float x, float y) {
    x = std::fmin(std::fmax(x, 0.f), float(picture.width - 1));
    y = std::fmin(std::fmax(y, 0.f), float(picture.height - 1));
    const int x0 = int(x), y0 = int(y);
    const int x1 = std::min(x0 + 1, picture.width - 1), y1 = std::min(y0 + 1, picture.height - 1);
    const float fx = x - x0, fy = y - y0;
    auto at = [&](int px, int py) { return float(picture.Row(py)[4 * px + channel]); };
    return (at(x0, y0) * (1 - fx) + at(x1, y0) * fx) * (1 - fy) + (at(x0, y1) * (1 - fx) + at(x1, y1) * fx) * fy;
}

TEST_F(PluginOutput, LargerViewportResamplesWithoutThePadding) {
    // A smooth picture in a texture padded with magenta, shown at 2.5 times its size.
    const int width = 48, height = 36, outputWidth = 120, outputHeight = 90;
    Picture picture;
    picture.Resize(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* p = picture.Row(y) + 4 * x;
            p[0] = static_cast<uint8_t>(40 + 3 * x);
            p[1] = static_cast<uint8_t>(200 - 2 * y);
            p[2] = static_cast<uint8_t>(60 + x + y);
            p[3] = 255;
        }
    }
    HostFrame frame;
    ASSERT_TRUE(frame.Create(width, height, 64, 64, outputWidth, outputHeight));
    ASSERT_TRUE(frame.Upload(picture));
    const int viewport[4] = {0, 0, outputWidth, outputHeight};
    RunFrame(frame, viewport, 0);
    Picture output;
    ASSERT_TRUE(frame.ReadOutput(&output));

    float worst = 0.f;
    std::string where;
    for (int y = 0; y < outputHeight; ++y) {
        for (int x = 0; x < outputWidth; ++x) {
            const float sx = (x + 0.5f) * width / outputWidth - 0.5f;
            const float sy = (y + 0.5f) * height / outputHeight - 0.5f;
            for (int c = 0; c < 4; ++c) {
                const float error = std::fabs(output.Row(y)[4 * x + c] - Bilinear(picture, c, sx, sy));
                if (error > worst) {
                    worst = error;
                    where = "pixel " + std::to_string(x) + "," + std::to_string(y) + " channel " + std::to_string(c);
                }
            }
        }
    }
    EXPECT_LE(worst, 3.f) << "worst difference from a bilinear resampling of the picture at " << where;
}

}  // namespace
