// Measures the rate at which the host actually renders, in half-second
// windows, and tells when it falls behind the standard display rate it ran at
// before ("behind"), with some hysteresis so the flag does not flicker.
#pragma once
#include <cstdint>

class HostRateMeter {
public:
    // Every frame step in seconds; steps outside (0, 0.5] are ignored.
    void Feed(double dt);

    double MeasuredRate() const { return measured_; }  // mean of the four latest windows
    double StandardRate() const { return standard_; }
    bool Behind() const { return behind_; }
    int32_t BehindChanges() const { return behindChanges_; }

private:
    static constexpr int32_t kWindows = 40;
    double rates_[kWindows] = {};
    int32_t index_ = 0;
    int32_t filled_ = 0;
    double time_ = 0.0;
    int32_t frames_ = 0;
    double measured_ = 0.0;
    double standard_ = 0.0;
    bool behind_ = false;
    int32_t behindChanges_ = 0;
};
