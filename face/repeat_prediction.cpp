#include "face/repeat_prediction.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr float kHalf = 4194304.f;  // 2^22: one half of the 44-bit register

bool WholeIn(float value, float below) { return std::isfinite(value) && value >= 0.f && value < below; }
}  // namespace

void RepeatPrediction::Clear() {
    history_ = 0;
    historyCount_ = 0;
    predicted_ = 0;
}

void RepeatPrediction::Verify(const float hist[4], int32_t issueFrame, int32_t frameCounter) {
    const bool valid = WholeIn(hist[1], kHalf) && WholeIn(hist[2], kHalf) && hist[3] >= 1.f &&
                       hist[3] <= float(kHistoryBits);
    if (valid) {
        history_ = (uint64_t(hist[1]) << 22) | uint64_t(hist[2]);
        historyCount_ = int32_t(hist[3]);
    } else {
        history_ = 0;
        historyCount_ = 0;
    }
    const int32_t diff = frameCounter - issueFrame;
    if (diff < 0 || diff >= 64 || historyCount_ < 1) return;
    bool missed = false;
    for (int32_t j = 0; j <= std::min(historyCount_ - 1, 63 - diff); ++j)
        if ((predicted_ >> (diff + j) & 1) != 0 && (history_ >> j & 1) == 0) missed = true;
    predicted_ = diff == 0 ? 0 : predicted_ & ((uint64_t(1) << diff) - 1);
    if (missed) {
        countdown_ = penalty_;
        penalty_ = std::min(2 * penalty_, kLargestPenalty);
        decay_ = 0;
    }
}

void RepeatPrediction::NextFrame() {
    predicted_ <<= 1;
    if (countdown_ > 0) countdown_ -= 1;
    if (countdown_ == 0) {
        decay_ += 1;
        if (decay_ >= kPenaltyDecayFrames) {
            decay_ = 0;
            penalty_ = penalty_ < 2 * kFirstPenalty ? kFirstPenalty : penalty_ / 2;
        }
    }
}

int32_t RepeatPrediction::Period() const {
    const int32_t count = historyCount_;
    if (count < 12) return 0;
    const uint64_t mask = count >= 64 ? ~uint64_t(0) : (uint64_t(1) << count) - 1;
    if ((history_ & mask) == 0) return 0;
    for (int32_t p = 1; p <= 14; ++p) {
        if (p >= 2 && count < 3 * p) break;
        bool holds = true;
        for (int32_t k = 0; k + p < count && holds; ++k) holds = (history_ >> k & 1) == (history_ >> (k + p) & 1);
        if (holds) return p;
    }
    return 0;
}

bool RepeatPrediction::Predict(int32_t frameCounter, int32_t consumedFrame) {
    if (countdown_ > 0) return false;
    const int32_t dd = frameCounter - consumedFrame;
    if (dd < 1 || dd > 8) return false;
    const int32_t p = Period();
    if (p == 0) return false;
    const bool repeat = (history_ >> ((p - dd % p) % p) & 1) != 0;
    if (repeat) predicted_ |= 1;
    return repeat;
}
