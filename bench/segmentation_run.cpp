/*
 * Times the whole segmentation network on the GPU and returns the median, so one slow run barely
 * moves the figure.
 */
#include "bench/segmentation_run.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "gpu/gl.h"
#include "net/gpu_net.h"
#include "net/model_data.h"

double SegmentationRunMs(int runs) {
    using Clock = std::chrono::steady_clock;
    const ModelData& model = SegmentationModel();
    GpuNet net;
    if (!net.Create(model.layers, model.layerCount, model.blob, model.atlasRows, model.inputWidth, model.inputHeight, 1))
        return -1.0;
    std::vector<double> times;
    for (int i = 0; i < runs + 1; ++i) {
        // Earlier GL work is drained before the clock starts, otherwise its cost would count
        // towards this run.
        glFinish();
        const Clock::time_point start = Clock::now();
        net.Run(1, 0, -1);
        glFinish();
        if (i > 0) times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    net.Release();
    if (times.empty()) return 0.0;
    std::sort(times.begin(), times.end());
    const size_t n = times.size();
    // Sorted times 4, 6, 9, 11 give 0.5 * (6 + 9) = 7.5.
    return n % 2 == 1 ? times[n / 2] : 0.5 * (times[n / 2 - 1] + times[n / 2]);
}
