// GPU time of one phase of the frame, measured with four time-elapsed queries
// used in turn. Results are read only once available: nothing waits for the GPU.
#pragma once
#include <cstdint>

class GpuPhaseTimer {
public:
    bool Create();
    void Release();
    // Collects finished results, then starts a query unless another
    // time-elapsed query is running on the context or the next one is busy.
    void Begin();
    void End();
    // Mean milliseconds since the last call, -1 without a sample; restarts the sums.
    double TakeMean();

private:
    uint32_t queries_[4] = {0, 0, 0, 0};
    bool pending_[4] = {false, false, false, false};
    int32_t inProgress_ = -1;
    int32_t next_ = 0;
    double sumMs_ = 0.0;
    int32_t samples_ = 0;
};
