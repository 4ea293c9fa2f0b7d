// Picture change detection for the face AI: the repeated-picture texel "Hist"
// (x = this picture repeats the previous one) that the face passes read as
// "Dup", the still check used while no face is tracked, and the prediction of
// repeated pictures. Until the grid, repeat and still-check passes exist, no
// picture counts as a repeat, the still check never reports a still picture
// and nothing is predicted: "Hist" stays zero.
#pragma once
#include <cstdint>

#include "gpu/render_target.h"

class PictureChange {
public:
    bool Setup();
    void Release();

    // The copies flip every frame.
    void Flip() { current_ ^= 1; }
    uint32_t HistTexture() const { return hist_[current_].Texture(); }
    const RenderTarget& Hist(int32_t i) const { return hist_[i]; }
    int32_t Current() const { return current_; }
    void SetCurrent(int32_t index) { current_ = index & 1; }

    // Still check (no face tracked).
    void RestartStillCheck() { stillReadings_ = 0; }
    void PollStillCheck() {}
    int32_t StillReadings() const { return stillReadings_; }
    // True when the check holds a reference that saw no change under this signature.
    bool PictureUnchanged(int32_t /*signature*/) const { return false; }

    // Repeat prediction.
    void ClearHistory() {}
    void Verify(const float /*hist*/[4], int32_t /*issueFrame*/, int32_t /*frameCounter*/) {}
    bool PredictRepeat(int32_t /*frameCounter*/, int32_t /*consumedFrame*/) { return false; }

private:
    RenderTarget hist_[2];
    int32_t current_ = 0;
    int32_t stillReadings_ = 0;
};
