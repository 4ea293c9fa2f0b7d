// The whole-body skin on its own at 1280 x 720 (llvmpipe here: compare ratios,
// not absolute times): the body module's frame (network slice, mask, skin
// statistics and coefficients) and the output pass with the body path on
// against the same pass with it off, for a person photo and a picture
// without a person, with new pictures every frame and with a still picture
// once its mask is valid; beside them one whole segmentation run.
//
//   body_bench [--frames N]   (default 24 frames after 16 to settle)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_pictures.h"
#include "bench/bench_timing.h"
#include "bench/segmentation_run.h"
#include "beauty/output_pass.h"
#include "beauty/shader_sources.h"
#include "body/body_skin.h"
#include "body/body_skin_source.h"
#include "glsl_sources.h"
#include "gpu/gl.h"
#include "gpu/pass_counter.h"
#include "gpu/screen_quad.h"
#include "host/frame_io.h"
#include "host/headless_context.h"
#include "host/picture.h"
#include "host/picture_file.h"
#include "net/gpu_net.h"
#include "net/model_data.h"
#include "platform/gl_loader.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720;
constexpr int kSettleFrames = 16;  // two network runs: the mask is valid and blended in

bool Load(const std::string& name, Picture* picture) {
    std::string error;
    if (ReadPicture(std::string(VELVORA_SOURCE_DIR) + "/tests/data/" + name, picture, &error)) return true;
    std::fprintf(stderr, "%s\n", error.c_str());
    return false;
}

// The picture with one texel changed: a camera whose pictures differ from
// frame to frame while the scene holds still.
Picture Camera(const Picture& picture, int frame) {
    Picture out = picture;
    uint8_t* texel = out.Row(out.height / 72) + 4 * (out.width / 128);
    texel[0] = uint8_t((texel[0] + 3 * frame) % 256);
    return out;
}

struct Figures {
    double bodyMs = 0.0, bodyPasses = 0.0;
    double outputOnMs = 0.0, outputOffMs = 0.0;
};

class BodyBench {
public:
    bool Create() {
        if (!body_.Create(SlotPreludeSource() + PicturePreludeSource()) ||
            !output_.Create(glsl::plugin_twin_guard, BodySkinSource()) || !quad_.Create())
            return false;
        // The content box: the whole picture.
        const float box[4] = {0.f, 0.f, float(kWidth), float(kHeight)};
        glGenTextures(1, &box_);
        glBindTexture(GL_TEXTURE_2D, box_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, 1, 1, 0, GL_RGBA, GL_FLOAT, box);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glBindTexture(GL_TEXTURE_2D, 0);
        return true;
    }
    void Release() {
        body_.Release();
        output_.Release();
        quad_.Release();
        glDeleteTextures(1, &box_);
    }

    // still: from the settle frames on the picture counts as still.
    bool Run(const Picture& picture, int frames, bool still, Figures* figures) {
        HostFrame host;
        if (!host.Create(kWidth, kHeight)) return false;
        std::vector<double> body, on, off;
        int64_t passes = 0;
        for (int i = 0; i < kSettleFrames + frames; ++i) {
            if ((!still || i == 0) && !host.Upload(still ? picture : Camera(picture, i))) return false;
            BodyFrame frame;
            frame.host = host.Texture();
            frame.imgSize[0] = float(kWidth);
            frame.imgSize[1] = float(kHeight);
            frame.box = box_;
            frame.faces = 0;
            frame.sigma = 0.55f * 0.05f + 0.45f * 0.05f * 0.55f;  // "Blur Level" 55, "Smooth Model" 0
            frame.eps = 0.5f * 0.004f + 0.5f * 0.004f * 0.55f;
            frame.reset = i == 0;
            frame.fps = 30.f;
            frame.still = still && i >= 8;
            glFinish();
            const int32_t passStart = PassCounter;
            const Clock::time_point t0 = Clock::now();
            body_.RunFrame(frame);
            glFinish();
            const Clock::time_point t1 = Clock::now();
            const int32_t passEnd = PassCounter;

            OutputPassInputs out;
            out.hostTexture = host.Texture();
            out.viewport[2] = float(kWidth);
            out.viewport[3] = float(kHeight);
            out.imgSize[0] = float(kWidth);
            out.imgSize[1] = float(kHeight);
            out.exact = 1;
            out.body.mask = body_.MaskTexture();
            out.body.coefficientA = body_.CoefficientA();
            out.body.coefficientB = body_.CoefficientB();
            out.body.blur = 0.55f;
            out.body.detail = 0.3f;
            host.BindOutput();
            double ms[2];
            for (int k = 0; k < 2; ++k) {  // on and off in turns
                const bool withBody = (k == 0) == (i % 2 == 0);
                out.body.on = withBody && body_.MaskValid() ? 1 : 0;
                const Clock::time_point c0 = Clock::now();
                output_.Draw(out, quad_);
                glFinish();
                ms[withBody ? 0 : 1] = Ms(c0, Clock::now());
            }
            if (i < kSettleFrames) continue;
            body.push_back(Ms(t0, t1));
            on.push_back(ms[0]);
            off.push_back(ms[1]);
            passes += passEnd - passStart;
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        figures->bodyMs = Median(body);
        figures->bodyPasses = double(passes) / std::max(1, frames);
        figures->outputOnMs = Median(on);
        figures->outputOffMs = Median(off);
        return true;
    }

private:
    BodySkin body_;
    OutputPass output_;
    ScreenQuad quad_;
    uint32_t box_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    int frames = 24;
    for (int i = 1; i + 1 < argc; i += 2)
        if (std::strcmp(argv[i], "--frames") == 0) frames = std::max(1, std::atoi(argv[i + 1]));
    HeadlessContext context;
    if (!context.Create(4, 1) || !LoadGLOnce()) return std::fprintf(stderr, "no OpenGL 4.1 context\n"), 1;
    Picture astronaut, rocket;
    if (!Load("astronaut.png", &astronaut) || !Load("rocket.png", &rocket)) return 1;
    const struct {
        const char* name;
        Picture picture;
    } pictures[] = {{"person", ScaledToFill(astronaut, kWidth, kHeight)},
                    {"no person", ScaledToFill(rocket, kWidth, kHeight)}};
    BodyBench bench;
    if (!bench.Create()) return std::fprintf(stderr, "GL setup failed\n"), 1;
    std::printf("whole-body skin at %d x %d, \"Blur Level\" 55, %d frames after %d, %s\n", kWidth, kHeight, frames,
                kSettleFrames, reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    for (const auto& p : pictures)
        for (bool still : {false, true}) {
            Figures f;
            if (!bench.Run(p.picture, frames, still, &f)) return std::fprintf(stderr, "%s: run failed\n", p.name), 1;
            std::printf("%-9s %-12s body module %.2f ms, %.2f passes per frame; output pass with the body path %.1f "
                        "ms, without %.1f ms (the body's share %.1f ms)\n",
                        p.name, still ? "still" : "new pictures", f.bodyMs, f.bodyPasses, f.outputOnMs, f.outputOffMs,
                        f.outputOnMs - f.outputOffMs);
            std::fflush(stdout);
        }
    const double segmentation = SegmentationRunMs(3);
    std::printf("one whole segmentation run (59 layers at once): %.1f ms (an eighth: %.1f ms)\n", segmentation,
                segmentation / 8.0);
    bench.Release();
    return 0;
}
