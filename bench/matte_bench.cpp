// What "Alpha" "Person" costs over "Picture" per frame at 1280 x 720, with
// "All Skin" on and off (llvmpipe here: compare ratios, not absolute times).
// Four effect instances in this process, one per variant, take turns frame by
// frame on the group picture, each with a camera of its own (one texel of its
// own changes every frame, so no copy shares another's work): the median
// milliseconds per frame (each frame ended by glFinish), then over a few more
// frames with the pass tally on, the passes and fragment-shader invocations
// per frame.
//
//   matte_bench [--frames N]   (default 24 frames after 16 to settle, 8 tallied)
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_timing.h"
#include "gpu/gl.h"
#include "gpu/pass_cost.h"
#include "host/frame_io.h"
#include "host/headless_context.h"
#include "host/picture.h"
#include "host/picture_file.h"
#include "platform/gl_loader.h"
#include "plugin/velvora.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720;
constexpr int kSettleFrames = 16;
constexpr int kTallyFrames = 8;

struct Variant {
    const char* name;
    float allSkin;
    float alpha;
    std::unique_ptr<Velvora> effect;
    HostFrame frame;
    std::vector<double> ms;
    PassCostTally tally;
};

// The picture as this variant's camera shows it in frame i.
Picture Camera(const Picture& picture, int variant, int i) {
    Picture out = picture;
    uint8_t* texel = out.Row(out.height / 72 + 7 * variant) + 4 * (out.width / 128);
    texel[0] = uint8_t((texel[0] + 3 * i) % 256);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    int frames = 24;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--frames") == 0) frames = std::max(1, std::atoi(argv[i + 1]));
    HeadlessContext context;
    if (!context.Create(4, 1) || !LoadGLOnce()) {
        std::fprintf(stderr, "no OpenGL 4.1 context\n");
        return 1;
    }
    Picture picture;
    std::string error;
    if (!ReadPicture(std::string(VELVORA_SOURCE_DIR) + "/tests/data/group_four_1280x720.png", &picture, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    Variant variants[] = {{"All Skin on, Picture", 1.f, 0.f, nullptr, {}, {}, {}},
                          {"All Skin on, Person", 1.f, 1.f, nullptr, {}, {}, {}},
                          {"All Skin off, Picture", 0.f, 0.f, nullptr, {}, {}, {}},
                          {"All Skin off, Person", 0.f, 1.f, nullptr, {}, {}, {}}};
    const FFGLViewportStruct viewport{0, 0, kWidth, kHeight};
    for (Variant& v : variants) {
        v.effect = std::make_unique<Velvora>();
        if (!v.frame.Create(kWidth, kHeight) || v.effect->InitGL(&viewport) != FF_SUCCESS) {
            std::fprintf(stderr, "cannot start %s\n", v.name);
            return 1;
        }
        v.effect->SetFloatParameter(kAllSkin, v.allSkin);
        v.effect->SetFloatParameter(kAlpha, v.alpha);
    }
    const int total = kSettleFrames + frames + kTallyFrames;
    for (int i = 0; i < total; ++i) {
        const bool tallied = i >= kSettleFrames + frames;
        for (size_t k = 0; k < std::size(variants); ++k) {
            Variant& v = variants[k];
            v.frame.Upload(Camera(picture, int(k), i));
            FFGLTextureStruct input = v.frame.Input();
            FFGLTextureStruct* inputs[1] = {&input};
            ProcessOpenGLStruct process{1, inputs, v.frame.Framebuffer()};
            v.frame.BindOutput();
            v.effect->SetTime(i / 30.0);
            glFinish();
            if (tallied) PassCostEnable(true);
            const Clock::time_point start = Clock::now();
            v.effect->ProcessOpenGL(&process);
            glFinish();
            const double ms = Ms(start, Clock::now());
            if (tallied) {
                const PassCostTally t = PassCostRead();
                PassCostEnable(false);
                v.tally.passes += t.passes;
                v.tally.fragments += t.fragments;
            } else if (i >= kSettleFrames) {
                v.ms.push_back(ms);
            }
        }
    }
    std::printf("group picture, 1280 x 720, %d frames after %d, tally over %d (fragments by %s)\n", frames,
                kSettleFrames, kTallyFrames,
                PassCostCountsInvocations() ? "pipeline statistics queries" : "viewport areas");
    for (size_t k = 0; k < std::size(variants); ++k) {
        const Variant& v = variants[k];
        const Variant& base = variants[k - k % 2];
        const double passes = double(v.tally.passes) / kTallyFrames, fragments = double(v.tally.fragments) / kTallyFrames;
        const double basePasses = double(base.tally.passes) / kTallyFrames;
        const double baseFragments = double(base.tally.fragments) / kTallyFrames;
        std::printf("%-22s %6.1f ms per frame (median), %5.1f passes, %6.2f M fragments", v.name, Median(v.ms),
                    passes, fragments / 1e6);
        if (&v != &base)
            std::printf("; over Picture %+5.1f ms, %+5.1f passes, %+6.2f M fragments", Median(v.ms) - Median(base.ms),
                        passes - basePasses, (fragments - baseFragments) / 1e6);
        std::printf("\n");
    }
    for (Variant& v : variants) v.effect->DeInitGL();
    return 0;
}
