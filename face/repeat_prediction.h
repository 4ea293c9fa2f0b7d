// Learns when the host repeats a picture (a 30 fps camera in a 60 fps
// composition, 24 fps film shown at 60) from the history of repeat flags the
// GPU reports, and predicts the next repeats so that the face AI can skip its
// networks on them. A wrong prediction silences it for a growing time.
#pragma once
#include <cstdint>

constexpr int32_t kHistoryBits = 44;        // repeat flags kept in the "Hist" texel
constexpr int32_t kFirstPenalty = 120;      // frames without prediction after the first miss
constexpr int32_t kLargestPenalty = 1800;
constexpr int32_t kPenaltyDecayFrames = 1800;  // frames without a miss that halve the penalty

class RepeatPrediction {
public:
    // A restart: no history and nothing predicted; the penalty stays.
    void Clear();
    // A consumed read-back: hist is the "Hist" texel (repeat, high, low, count)
    // of the frame issueFrame; frameCounter is the tracker's frame before this
    // frame's increment.
    void Verify(const float hist[4], int32_t issueFrame, int32_t frameCounter);
    // Once per frame, before deciding.
    void NextFrame();
    // True when this frame is predicted to repeat the previous picture.
    // consumedFrame is the frame of the last consumed read-back.
    bool Predict(int32_t frameCounter, int32_t consumedFrame);
    // The smallest period of the history, 0 when it has none.
    int32_t Period() const;

    uint64_t History() const { return history_; }
    int32_t HistoryCount() const { return historyCount_; }
    int32_t Countdown() const { return countdown_; }
    int32_t Penalty() const { return penalty_; }

private:
    uint64_t history_ = 0;     // bit j: the picture j frames before the read-back's repeated
    int32_t historyCount_ = 0;
    uint64_t predicted_ = 0;   // bit j: the frame j frames ago was predicted as a repeat
    int32_t countdown_ = 0;
    int32_t penalty_ = kFirstPenalty;
    int32_t decay_ = 0;
};
