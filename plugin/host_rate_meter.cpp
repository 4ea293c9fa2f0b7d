/*
 * Turns frame steps into rates per half-second window and compares the latest four with a standard
 * rate derived from the highest of up to 40 windows. Nothing is judged before four windows are
 * filled.
 */
#include "plugin/host_rate_meter.h"

#include <algorithm>

namespace {
// Display rates a host commonly renders at.
constexpr double kStandardRates[] = {24, 25, 30, 48, 50, 60, 72, 75, 90, 100, 120, 144, 240};
constexpr double kWindowSeconds = 0.5;
constexpr double kFallsBehind = 0.94;
constexpr double kCatchesUp = 0.98;
}  // namespace

void HostRateMeter::Feed(double dt) {
    // Written as a negated range so that NaN is rejected too.
    if (!(dt > 0.0 && dt <= 0.5)) return;
    time_ += dt;
    frames_ += 1;
    if (time_ < kWindowSeconds) return;
    rates_[index_] = frames_ / time_;
    time_ = 0.0;
    frames_ = 0;
    index_ = (index_ + 1) % kWindows;
    filled_ = std::min(filled_ + 1, kWindows);
    if (filled_ <= 3) return;

    const double peak = *std::max_element(rates_, rates_ + filled_);
    double recent = 0.0;
    for (int32_t i = 1; i <= 4; ++i) recent += rates_[(index_ - i + kWindows) % kWindows];
    recent /= 4.0;
    // A peak of 59.5 picks 60: behind starts below 56.4 and ends above 58.8. A peak beyond 240 /
    // 0.97 stands for itself.
    double standard = peak;
    for (double rate : kStandardRates)
        if (rate >= 0.97 * peak) {
            standard = rate;
            break;
        }
    measured_ = recent;
    standard_ = standard;
    if (!behind_ && recent < kFallsBehind * standard) {
        behind_ = true;
        behindChanges_ += 1;
    } else if (behind_ && recent > kCatchesUp * standard) {
        behind_ = false;
        behindChanges_ += 1;
    }
}
