// One network ready to run on the current GL context: its kernel programs, the
// shared weight atlas, an input target and one output target per layer. Batch
// items are stacked vertically in every texture; a gate texture may skip items.
#pragma once
#include <cstdint>
#include <vector>

#include "ffgl/screen_quad.h"
#include "gpu/render_target.h"
#include "gpu/shader_program.h"
#include "net/layer_record.h"

class GpuNet {
public:
    GpuNet() = default;
    GpuNet(const GpuNet&) = delete;
    GpuNet& operator=(const GpuNet&) = delete;

    bool Build(const LayerRecord* layers, int32_t layerCount, const uint8_t* blob, int32_t atlasRows,
               int32_t inputWidth, int32_t inputHeight, int32_t batch);
    void Teardown();
    // Computes layers first..last for the first rows batch items.
    void Run(int32_t rows, int32_t first, int32_t last);

    RenderTarget& Input() { return input_; }
    const RenderTarget& Output(int32_t layer) const { return outputs_[static_cast<size_t>(layer)]; }
    bool Ready() const { return ready_; }
    void SetGate(uint32_t texture) { gate_ = texture; }
    uint32_t Gate() const { return gate_; }
    uint32_t Atlas() const { return atlas_; }
    int32_t Batch() const { return batch_; }
    int32_t LayerCount() const { return layerCount_; }
    bool Fused(int32_t layer) const { return fused_[static_cast<size_t>(layer)]; }
    int32_t ProgramCount() const;  // kernel programs built (4 or 9)

private:
    const LayerRecord* layers_ = nullptr;
    int32_t layerCount_ = 0;
    int32_t inputWidth_ = 0;
    int32_t inputHeight_ = 0;
    int32_t batch_ = 0;
    bool ready_ = false;
    uint32_t atlas_ = 0;
    uint32_t gate_ = 0;
    const void* atlasKey_ = nullptr;
    RenderTarget input_;
    std::vector<RenderTarget> outputs_;
    std::vector<RenderTarget> temps_;
    std::vector<bool> fused_;
    ShaderProgram programs_[9];
    ScreenQuad quad_;
};
