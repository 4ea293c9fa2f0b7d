// Timing helpers every benchmark shares: wall-clock milliseconds between two
// instants, the process's CPU time, and the median of a set of timings.
#pragma once
#include <algorithm>
#include <chrono>
#include <ctime>
#include <vector>

using Clock = std::chrono::steady_clock;

inline double Ms(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// CPU time of the whole process, all threads (llvmpipe's included), in ms:
// on a machine shared with other work it varies far less than wall time.
inline double ProcessCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return 1e3 * double(t.tv_sec) + 1e-6 * double(t.tv_nsec);
}

inline double Median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}
