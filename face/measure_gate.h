// The GPU's own decision whether this frame's faces need the mesh network. A
// one-fragment pass under an occlusion query passes when the picture changed
// (on a frame whose faces were still: when their look changed), or a face on
// a still picture has not settled; the crop, mesh and fit
// passes are drawn under conditional rendering on its result: a repeated
// picture leaves them out without the CPU waiting for anything, and a picture
// the CPU expected to repeat but that changed is measured in the same frame.
// The query results, read frames later without waiting, count the runs left
// out.
#pragma once
#include <cstdint>

#include "gpu/render_target.h"
#include "gpu/shader_program.h"

struct FaceFrame;

class MeasureGate {
public:
    bool Create();
    void Release();

    // Draws the gate over the first `rows` slots of the previous face table
    // and begins the passes it gates; Close ends them.
    void Open(const FaceFrame& frame, int32_t rows);
    void Close();
    // Gated mesh runs the GPU has left out since the last call, as far as
    // their results have arrived: on repeated pictures, and on frames whose
    // still faces looked unchanged.
    void PollLeftOut(int32_t* repeats, int32_t* stills);
    uint32_t Texture() const { return target_.Texture(); }

private:
    static constexpr int32_t kRing = 4;

    ShaderProgram program_;
    RenderTarget target_;  // 1 x 1: the gate's one fragment
    // Per frame: whether the gate passed, and whether the picture changed.
    uint32_t queries_[2 * kRing] = {0, 0, 0, 0, 0, 0, 0, 0};
    bool pending_[kRing] = {false, false, false, false};
    int32_t next_ = 0;
};
