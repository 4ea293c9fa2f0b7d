// Times a full run of each network: on the GPU through GpuNet (median of
// repeated runs, each bounded by glFinish) and the same work on the CPU
// reference executing the original TFLite graph, with their ratio; beside them
// the process CPU time of each (all threads, llvmpipe's included), which holds
// better than wall time on a busy machine, and a digest of every layer's
// output bits for comparing builds.
//
//   network_bench [runs]      (default 15; the CPU reference runs a third as often)
#include <algorithm>
#include <chrono>
#include <ctime>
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

// CPU time of the whole process, all threads (llvmpipe's included), in ms:
// on a machine shared with other work it varies far less than wall time.
double ProcessCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return 1e3 * double(t.tv_sec) + 1e-6 * double(t.tv_nsec);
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

// FNV-1a over the bits of every layer's output after one run: equal digests
// mean bit-identical results, so a change to the kernels can be checked
// against a build without it.
uint64_t OutputDigest(const GpuNet& net, int32_t layerCount) {
    uint64_t hash = 1469598103934665603ull;
    std::vector<float> texels;
    for (int32_t j = 0; j < layerCount; ++j) {
        const RenderTarget& target = net.Output(j);
        texels.assign(static_cast<size_t>(target.width) * target.height * 4, 0.f);
        glBindTexture(GL_TEXTURE_2D, target.Texture(0));
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, texels.data());
        const auto* bytes = reinterpret_cast<const unsigned char*>(texels.data());
        for (size_t k = 0; k < texels.size() * sizeof(float); ++k) hash = (hash ^ bytes[k]) * 1099511628211ull;
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    return hash;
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
    const uint64_t digest = OutputDigest(net, model.layerCount);
    std::vector<double> gpu, gpuCpu;
    int32_t passes = 0;
    for (int i = 0; i < runs; ++i) {
        const int32_t before = PassCounter;
        const Clock::time_point t0 = Clock::now();
        const double c0 = ProcessCpuMs();
        net.Run(1, 0, -1);
        glFinish();
        gpu.push_back(Milliseconds(t0, Clock::now()));
        gpuCpu.push_back(ProcessCpuMs() - c0);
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
    std::vector<double> cpu, cpuCpu;
    reference.Run(input);
    for (int i = 0; i < std::max(3, runs / 3); ++i) {
        const Clock::time_point t0 = Clock::now();
        const double c0 = ProcessCpuMs();
        reference.Run(input);
        cpu.push_back(Milliseconds(t0, Clock::now()));
        cpuCpu.push_back(ProcessCpuMs() - c0);
    }
    std::printf("%-13s GPU %8.2f ms  %2d passes   CPU reference %8.2f ms   GPU/CPU %.2f   process CPU time: GPU run "
                "%8.2f ms, reference %8.2f ms   outputs %016llx\n",
                label, Median(gpu), passes, Median(cpu), Median(gpu) / Median(cpu), Median(gpuCpu), Median(cpuCpu),
                static_cast<unsigned long long>(digest));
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
