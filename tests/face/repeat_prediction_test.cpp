// The prediction of repeated camera pictures from the repeat history.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "face/repeat_prediction.h"

namespace {

// A "Hist" texel for a history written newest first ("0101..." = bit 0 is a
// new picture, bit 1 a repeat, ...).
void HistTexel(const std::string& newestFirst, float hist[4]) {
    uint64_t bits = 0;
    for (size_t j = 0; j < newestFirst.size(); ++j)
        if (newestFirst[j] == '1') bits |= uint64_t(1) << j;
    hist[0] = float(bits & 1);
    hist[1] = float(bits >> 22);
    hist[2] = float(bits & ((uint64_t(1) << 22) - 1));
    hist[3] = float(newestFirst.size());
}

}  // namespace

TEST(RepeatPrediction, PeriodOfTheHistory) {
    struct Case {
        const char* what;
        std::string history;  // newest first
        int period;
    };
    const Case cases[] = {
        {"30 fps camera at 60: every second picture repeats", "010101010101", 2},
        {"24 fps at 60: repeats 1 of 2, then 1 of 3", "0101101011010110101101011010110", 5},
        {"every picture repeats (a paused clip)", "111111111111111", 1},
        {"no repeat at all", "000000000000000000", 0},
        {"too short to tell", "01010101010", 0},
        {"no pattern", "0110100110010110", 0},
    };
    for (const Case& c : cases) {
        RepeatPrediction prediction;
        float hist[4];
        HistTexel(c.history, hist);
        prediction.Verify(hist, 10, 10);
        EXPECT_EQ(prediction.Period(), c.period) << c.what;
    }
}

TEST(RepeatPrediction, AlternatingRepeatsArePredictedOnEverySecondFrame) {
    RepeatPrediction prediction;
    float hist[4];
    HistTexel("010101010101", hist);  // the read-back frame 100 was new, 99 a repeat
    prediction.Verify(hist, 100, 100);
    std::string predicted;
    for (int frame = 101; frame <= 106; ++frame) {
        prediction.NextFrame();
        predicted += prediction.Predict(frame, 100) ? '1' : '0';
    }
    // dd 1..6 after a new picture: repeat, new, repeat, ...; dd above 8 predicts nothing.
    EXPECT_EQ(predicted, "101010");
    prediction.NextFrame();
    EXPECT_FALSE(prediction.Predict(110, 100));
}

TEST(RepeatPrediction, WrongPredictionsSilenceItForGrowingTimesThatHalveAgain) {
    RepeatPrediction prediction;
    float hist[4];
    int frame = 0;
    const int expected[] = {120, 240, 480, 960, 1800, 1800};
    for (int expectedCountdown : expected) {
        // Predict a repeat on the next frame, then learn that it was new.
        while (prediction.Countdown() > 0) {
            prediction.NextFrame();
            ++frame;
        }
        HistTexel("010101010101", hist);
        prediction.Verify(hist, frame, frame);
        prediction.NextFrame();
        ++frame;
        ASSERT_TRUE(prediction.Predict(frame, frame - 1));
        HistTexel("001010101010", hist);  // the predicted frame brought a new picture
        prediction.Verify(hist, frame, frame);
        EXPECT_EQ(prediction.Countdown(), expectedCountdown);
    }
    EXPECT_EQ(prediction.Penalty(), 1800);
    // 1800 frames without a wrong prediction (after the silence) halve the penalty.
    const int halvings[] = {900, 450, 225, 120, 120};
    while (prediction.Countdown() > 0) prediction.NextFrame();
    for (int penalty : halvings) {
        for (int i = 0; i < 1800; ++i) prediction.NextFrame();
        EXPECT_EQ(prediction.Penalty(), penalty);
    }
}

TEST(RepeatPrediction, OutOfRangeHistoryClearsIt) {
    const float bad[][4] = {{1, 4194304.f, 0, 12}, {1, 0, -1, 12}, {1, 0, 5, 0}, {1, 0, 5, 45}, {1, 0, NAN, 12}};
    for (const auto& hist : bad) {
        RepeatPrediction prediction;
        float good[4];
        HistTexel("111111111111", good);
        prediction.Verify(good, 5, 5);
        ASSERT_EQ(prediction.HistoryCount(), 12);
        prediction.Verify(hist, 6, 6);
        EXPECT_EQ(prediction.HistoryCount(), 0);
        EXPECT_EQ(prediction.Period(), 0);
    }
}
