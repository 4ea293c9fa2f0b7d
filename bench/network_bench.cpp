// Times a full run of each network: on the GPU through GpuNet (median of
// repeated runs, each bounded by glFinish) and the same work on the CPU
// reference executing the original TFLite graph, with their ratio.
//
//   network_bench [runs]      (default 15; the CPU reference runs a third as often)
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "gpu/gl.h"
#include "gpu/pass_counter.h"
#include "host/headless_context.h"
#include "net/gpu_net.h"
#include "net/model_data.h"
#include "platform/gl_loader.h"
#include "tests/support/tflite_reference.h"
#include "tools/network_tables.h"

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// A smooth colour pattern in 0..1 (the cost of a run does not depend on it).
std::vector<float> Pattern(int width, int height) {
    std::vector<float> nhwc(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                nhwc[(static_cast<size_t>(y) * width + x) * 3 + c] =
                    0.5f + 0.5f * static_cast<float>(std::sin(0.05 * x * (c + 1) + 0.07 * y));
    return nhwc;
}

void Bench(const char* label, const ModelData& model, const NetworkTable& table, int runs) {
    GpuNet net;
    if (!net.Build(model.layers, model.layerCount, model.blob, model.atlasRows, model.inputWidth, model.inputHeight, 1)) {
        std::printf("%-13s GPU net does not build\n", label);
        return;
    }
    const std::vector<float> input = Pattern(model.inputWidth, model.inputHeight);
    std::vector<float> texels(static_cast<size_t>(model.inputWidth) * model.inputHeight * 4, 0.f);
    for (size_t i = 0; i < input.size() / 3; ++i)
        for (int c = 0; c < 3; ++c) texels[i * 4 + c] = input[i * 3 + c];
    glBindTexture(GL_TEXTURE_2D, net.Input().Texture(0));
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, model.inputWidth, model.inputHeight, GL_RGBA, GL_FLOAT, texels.data());
    glBindTexture(GL_TEXTURE_2D, 0);

    net.Run(1, 0, -1);  // compiles the programs' variants and warms the driver
    glFinish();
    std::vector<double> gpu;
    int32_t passes = 0;
    for (int i = 0; i < runs; ++i) {
        const int32_t before = PassCounter;
        const Clock::time_point t0 = Clock::now();
        net.Run(1, 0, -1);
        glFinish();
        gpu.push_back(Milliseconds(t0, Clock::now()));
        passes = PassCounter - before;
    }
    net.Teardown();

    TfliteReference reference;
    std::string error;
    if (!reference.Load(ModelCachePath(table.modelFile), &error)) {
        std::printf("%-13s GPU %8.2f ms  %2d passes   CPU reference unavailable (%s)\n", label, Median(gpu), passes,
                    error.c_str());
        return;
    }
    std::vector<double> cpu;
    reference.Run(input);
    for (int i = 0; i < std::max(3, runs / 3); ++i) {
        const Clock::time_point t0 = Clock::now();
        reference.Run(input);
        cpu.push_back(Milliseconds(t0, Clock::now()));
    }
    std::printf("%-13s GPU %8.2f ms  %2d passes   CPU reference %8.2f ms   GPU/CPU %.2f\n", label, Median(gpu), passes,
                Median(cpu), Median(gpu) / Median(cpu));
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    HeadlessContext context;
    if (!context.Create(4, 1) || !LoadGLOnce()) {
        std::fprintf(stderr, "network_bench: no GL context: %s\n", context.Error().c_str());
        return 1;
    }
    std::printf("renderer: %s; median of %d GPU runs (glFinish-bounded), CPU reference single-threaded float32\n",
                reinterpret_cast<const char*>(glGetString(GL_RENDERER)), runs);
    Bench("detector", FaceDetectorModel(), FaceDetectorTable(), runs);
    Bench("mesh", FaceMeshModel(), FaceMeshTable(), runs);
    Bench("segmentation", SegmentationModel(), SegmentationTable(), runs);
    return 0;
}
