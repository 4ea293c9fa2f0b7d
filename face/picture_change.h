// Picture change detection for the face AI:
// - the sparse picture grid (PictureGrid) compared with the previous frame's,
//   and the repeated-picture texel "Hist" (x = this picture repeats the
//   previous one) that the face passes read as "Dup";
// - the prediction of repeated pictures from the history in "Hist";
// - the still check on block means against a reference picture, used while
//   no face is tracked; its row counts come back through a ring of three
//   fenced read-backs and are never waited for;
// - the leads pass: this picture's grid compared with the grids of other
//   instances on the same context (for sharing work between copies).
#pragma once
#include <cstdint>
#include <string>

#include "face/repeat_prediction.h"
#include "gpu/render_target.h"
#include "gpu/shader_program.h"

struct FaceFrame;

constexpr int32_t kGridCols = 64;
constexpr int32_t kGridRows = 36;
constexpr int32_t kLeadsMax = 8;                              // other instances per leads table
constexpr int32_t kLeadsWidth = kGridCols + 1 + kLeadsMax;    // 73
constexpr float kStillThreshold = 6.f / 255.f;                // block means moved when above
constexpr int32_t kStillMovedSamples = 3;                     // changed block means that count as motion

// The "#define"-like block every picture-change shader starts with.
std::string PictureGridConstants();

class PictureChange {
public:
    bool Create();
    void Release();

    // The grid and "Hist" copies flip every frame.
    void Flip() { current_ ^= 1; }
    int32_t Current() const { return current_; }
    void SetCurrent(int32_t index) { current_ = index & 1; }
    uint32_t HistTexture() const { return hist_[current_].Texture(); }
    uint32_t GridTexture() const { return grid_[current_].Texture(); }
    const RenderTarget& Hist(int32_t i) const { return hist_[i]; }
    const RenderTarget& Grid(int32_t i) const { return grid_[i]; }

    // The grid pass and the repeat pass into the current copies; prevOk is
    // false on a restart (the previous grid describes nothing).
    void GridAndRepeat(const FaceFrame& frame, bool prevOk);
    // The leads table into target (kLeadsWidth x kGridRows) against the
    // caller's previous table and the grids of up to kLeadsMax others.
    void Leads(const FaceFrame& frame, const RenderTarget& target, uint32_t previous, const uint32_t* leadGrids,
               int32_t count) const;

    // Still check.
    void CaptureReference(const FaceFrame& frame);
    void CompareWithReference(const FaceFrame& frame);
    void PollStillCheck();
    void RestartStillCheck();
    int32_t StillReadings() const { return stillReadings_; }
    bool Moved() const { return moved_; }
    // True when the check holds a reference that saw no change, under this
    // signature, with every tile round probed.
    bool PictureUnchanged(int32_t signature) const {
        return referenceValid_ && !moved_ && tilePassCountdown_ < 1 && referenceSignature_ == signature;
    }
    // Probe start: keeps the reference's tile countdown going while the
    // picture holds still under the same search settings, else starts anew.
    void UpdateReference(int32_t signature, int32_t rounds);

    // Repeat prediction.
    RepeatPrediction& Prediction() { return prediction_; }
    const RepeatPrediction& Prediction() const { return prediction_; }

private:
    struct ReadbackSlot {
        uint32_t buffer = 0;
        void* fence = nullptr;
        int32_t generation = 0;
    };
    void ReleaseFences();

    ShaderProgram gridProgram_;
    ShaderProgram repeatProgram_;
    ShaderProgram meansProgram_;
    ShaderProgram compareProgram_;
    ShaderProgram leadsProgram_;
    RenderTarget grid_[2];
    RenderTarget hist_[2];
    RenderTarget meansCurrent_;
    RenderTarget meansReference_;
    RenderTarget rowCounts_;
    int32_t current_ = 0;

    bool referenceValid_ = false;
    bool moved_ = false;
    int32_t generation_ = 0;
    int32_t stillReadings_ = 0;
    int32_t referenceSignature_ = -1;
    int32_t tilePassCountdown_ = 0;
    ReadbackSlot ring_[3];
    int32_t writeIndex_ = 0;

    RepeatPrediction prediction_;
};
