// Times a full run of each network: on the GPU through GpuNet (median of
// repeated runs, each bounded by glFinish) and the same work on the CPU
// reference executing the original TFLite graph, with their ratio; beside them
// the process CPU time of each (all threads, llvmpipe's included), which holds
// better than wall time on a busy machine, and a digest of every layer's
// output bits for comparing builds.
//
//   network_bench [runs] [--layers]   (default 15; the CPU reference runs a
//                                      third as often)
//
// With --layers each network also prints every layer timed on its own (median
// of the runs, each bounded by glFinish) beside its multiply-adds and the time
// the CPU reference would take for them at its whole-network rate, then the
// same figures summed per layer kind.
#include <algorithm>
#include <chrono>
#include <ctime>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_timing.h"
#include "gpu/gl.h"
#include "gpu/pass_counter.h"
#include "host/headless_context.h"
#include "net/gpu_net.h"
#include "net/model_data.h"
#include "platform/gl_loader.h"
#include "tests/support/tflite_reference.h"
#include "tools/network_tables.h"

namespace {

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
uint64_t OutputDigest(const GpuNet& net, int32_t layerCount, int32_t only = -1) {
    uint64_t hash = 1469598103934665603ull;
    std::vector<float> texels;
    for (int32_t j = 0; j < layerCount; ++j) {
        if (only >= 0 && j != only) continue;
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

// Multiply-adds (adds for sums) of one layer as the original graph computes
// them, without the padding of channels to whole slices.
double LayerWork(const LayerRecord& layer, const LayerRecord* layers) {
    const double out = double(layer.OutW) * layer.OutH, kk = double(layer.K) * layer.K;
    switch (layer.type) {
        case 0: return out * layer.Cout * kk * layer.Cin;
        case 1: return out * layer.Cin * kk + out * layer.Cin * layer.Cout;
        case 2: return out * layer.Cin * kk;
        case 3: {
            const LayerRecord& from = layers[layer.in];
            return double(from.OutW) * from.OutH * layer.Cin * (layer.res >= 0 ? 2 : 1);
        }
        case 4: return layer.Mid > 0 ? double(layer.Cin) * layer.Mid + double(layer.Mid) * layer.Cout
                                     : double(layer.Cin) * layer.Cout;
        case 5: return out * layer.Cout * (layer.Up == 1 ? 4 : 1);
        case 6: return out * layer.Cin * layer.Cout;
        default: return 0.0;
    }
}

// A short name for what a layer's pass does, for grouping the timings.
std::string LayerKind(const LayerRecord& layer, bool fused) {
    const std::string up = layer.Up == 1 ? " up" : "";
    const std::string sc = layer.Sc > 0 ? " scaled" : "";
    switch (layer.type) {
        case 0: return (layer.K == 1 ? std::string("conv 1x1") : "conv " + std::to_string(layer.K) + "x" +
                                                                     std::to_string(layer.K)) + up + sc;
        case 1: return std::string(fused ? "separable fused " : "separable 2-pass ") + std::to_string(layer.K) + "x" +
                       std::to_string(layer.K);
        case 2: return "depthwise " + std::to_string(layer.K) + "x" + std::to_string(layer.K);
        case 3: return "row sum";
        case 4: return "pool dense";
        case 5: return "scale add" + up;
        case 6: return "deconv 2x2";
        default: return "?";
    }
}

// Every layer timed on its own, then the timings summed per kind. cpuMs is
// the reference's whole-network time, shared out by multiply-adds.
void LayerTable(GpuNet& net, const ModelData& model, int runs, double cpuMs, const std::vector<double>& firstMs) {
    std::vector<double> work(static_cast<size_t>(model.layerCount)), ms(work.size());
    double totalWork = 0.0;
    for (int32_t j = 0; j < model.layerCount; ++j) {
        work[static_cast<size_t>(j)] = LayerWork(model.layers[j], model.layers);
        totalWork += work[static_cast<size_t>(j)];
    }
    for (int32_t j = 0; j < model.layerCount; ++j) {
        std::vector<double> t;
        for (int i = 0; i < runs; ++i) {
            glFinish();
            const Clock::time_point t0 = Clock::now();
            net.Run(1, j, j);
            glFinish();
            t.push_back(Ms(t0, Clock::now()));
        }
        ms[static_cast<size_t>(j)] = Median(t);
    }
    struct Kind {
        std::string name;
        int layers = 0;
        double ms = 0.0, work = 0.0;
    };
    std::vector<Kind> kinds;
    std::printf("  layer kind                 out WxHxC        in C   Mmacs   GPU ms  ref ms*  GPU/ref  first ms  output bits\n");
    for (int32_t j = 0; j < model.layerCount; ++j) {
        const LayerRecord& layer = model.layers[j];
        const size_t at = static_cast<size_t>(j);
        const std::string kind = LayerKind(layer, net.Fused(j));
        const double ref = totalWork > 0.0 ? cpuMs * work[at] / totalWork : 0.0;
        std::printf("  %5d %-20s %4dx%-4dx%-4d %4d %7.2f %8.2f %8.2f %8.2f %9.0f  %016llx\n", j, kind.c_str(),
                    layer.OutW, layer.OutH, layer.Cout, layer.Cin, work[at] * 1e-6, ms[at], ref,
                    ref > 0.0 ? ms[at] / ref : 0.0, firstMs[at],
                    static_cast<unsigned long long>(OutputDigest(net, model.layerCount, j)));
        auto found = std::find_if(kinds.begin(), kinds.end(), [&kind](const Kind& k) { return k.name == kind; });
        if (found == kinds.end()) found = kinds.insert(kinds.end(), Kind{kind});
        found->layers += 1;
        found->ms += ms[at];
        found->work += work[at];
    }
    std::sort(kinds.begin(), kinds.end(), [](const Kind& a, const Kind& b) { return a.ms > b.ms; });
    double sum = 0.0;
    for (const Kind& k : kinds) sum += k.ms;
    std::printf("  per kind                  layers   Mmacs   GPU ms  share  ref ms*  GPU/ref\n");
    for (const Kind& k : kinds) {
        const double ref = totalWork > 0.0 ? cpuMs * k.work / totalWork : 0.0;
        std::printf("  %-25s %5d %8.2f %8.2f %5.1f%% %8.2f %8.2f\n", k.name.c_str(), k.layers, k.work * 1e-6, k.ms,
                    sum > 0.0 ? 100.0 * k.ms / sum : 0.0, ref, ref > 0.0 ? k.ms / ref : 0.0);
    }
    std::printf("  sum of layers %.2f ms; * the reference's whole time shared out by multiply-adds\n", sum);
}

void Bench(const char* label, const ModelData& model, const NetworkTable& table, int runs, bool layers) {
    GpuNet net;
    net.KeepEveryLayer(true);  // the digest covers every layer
    const Clock::time_point built0 = Clock::now();
    if (!net.Create(model.layers, model.layerCount, model.blob, model.atlasRows, model.inputWidth, model.inputHeight, 1)) {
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

    const Clock::time_point built1 = Clock::now();
    // The first run compiles the programs' variants and warms the driver.
    std::vector<double> firstMs(static_cast<size_t>(model.layerCount));
    for (int32_t j = 0; j < model.layerCount; ++j) {
        const Clock::time_point t0 = Clock::now();
        net.Run(1, j, j);
        glFinish();
        firstMs[static_cast<size_t>(j)] = Ms(t0, Clock::now());
    }
    const double buildMs = Ms(built0, built1), firstRunMs = Ms(built1, Clock::now());
    const uint64_t digest = OutputDigest(net, model.layerCount);
    std::vector<double> gpu, gpuCpu;
    int32_t passes = 0;
    for (int i = 0; i < runs; ++i) {
        const int32_t before = PassCounter;
        const Clock::time_point t0 = Clock::now();
        const double c0 = ProcessCpuMs();
        net.Run(1, 0, -1);
        glFinish();
        gpu.push_back(Ms(t0, Clock::now()));
        gpuCpu.push_back(ProcessCpuMs() - c0);
        passes = PassCounter - before;
    }

    TfliteReference reference;
    std::string error;
    if (!reference.Load(ModelCachePath(table.modelFile), &error)) {
        std::printf("%-13s GPU %8.2f ms  %2d passes   CPU reference unavailable (%s)\n", label, Median(gpu), passes,
                    error.c_str());
        net.Release();
        return;
    }
    std::vector<double> cpu, cpuCpu;
    reference.Run(input);
    for (int i = 0; i < std::max(3, runs / 3); ++i) {
        const Clock::time_point t0 = Clock::now();
        const double c0 = ProcessCpuMs();
        reference.Run(input);
        cpu.push_back(Ms(t0, Clock::now()));
        cpuCpu.push_back(ProcessCpuMs() - c0);
    }
    std::printf("%-13s GPU %8.2f ms  %2d passes   CPU reference %8.2f ms   GPU/CPU %.2f   process CPU time: GPU run "
                "%8.2f ms, reference %8.2f ms   outputs %016llx\n",
                label, Median(gpu), passes, Median(cpu), Median(gpu) / Median(cpu), Median(gpuCpu), Median(cpuCpu),
                static_cast<unsigned long long>(digest));
    // The fastest run of each is what the work costs when nothing else runs:
    // on a busy machine it varies least.
    const double bestGpu = *std::min_element(gpu.begin(), gpu.end()), bestCpu = *std::min_element(cpu.begin(), cpu.end());
    std::printf("%-13s best of runs: GPU %.2f ms, CPU reference %.2f ms, GPU/CPU %.2f\n", label, bestGpu, bestCpu,
                bestGpu / bestCpu);
    std::printf("%-13s build %.0f ms, first run (compiles the kernels) %.0f ms, %d programs\n", label, buildMs,
                firstRunMs, net.ProgramCount());
    if (layers) LayerTable(net, model, runs, Median(cpu), firstMs);
    net.Release();
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 15;
    bool layers = false;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--layers")
            layers = true;
        else
            runs = std::max(1, std::atoi(argv[i]));
    }
    HeadlessContext context;
    if (!context.Create(4, 1) || !LoadGLOnce()) {
        std::fprintf(stderr, "network_bench: no GL context: %s\n", context.Error().c_str());
        return 1;
    }
    std::printf("renderer: %s; median of %d GPU runs (glFinish-bounded), CPU reference single-threaded float32\n",
                reinterpret_cast<const char*>(glGetString(GL_RENDERER)), runs);
    Bench("detector", FaceDetectorModel(), FaceDetectorTable(), runs, layers);
    Bench("mesh", FaceMeshModel(), FaceMeshTable(), runs, layers);
    Bench("segmentation", SegmentationModel(), SegmentationTable(), runs, layers);
    return 0;
}
