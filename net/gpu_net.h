// One network ready to run on the current GL context: its kernel programs, the
// shared weight atlas, an input target and the layers' output targets. Batch
// items are stacked vertically in every texture; a gate texture may skip items.
//
// A layer that no later layer reads is a result of the network and has a
// target of its own. The other layers' outputs are needed only until their
// last reader has run, so they take turns in a few shared targets, each as
// large as the largest layer it serves; a layer draws and is read in the
// lower-left corner of its size. Runs that cover a range of layers (a network
// spread over several frames) keep working, since the layers still run in
// order. KeepEveryLayer (before Build) gives every layer its own target, for
// looking at the layers in between.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gpu/pass.h"
#include "gpu/render_target.h"
#include "gpu/screen_quad.h"
#include "gpu/shader_program.h"
#include "net/layer_record.h"

// A type-1 (separable) layer runs as one fused pass when recomputing the
// depthwise part per output slice costs no more than a second pass with its
// temporary texture.
bool SeparableRunsFused(const LayerRecord& layer);

class GpuNet {
public:
    GpuNet() = default;
    GpuNet(const GpuNet&) = delete;
    GpuNet& operator=(const GpuNet&) = delete;

    bool Create(const LayerRecord* layers, int32_t layerCount, const uint8_t* blob, int32_t atlasRows,
               int32_t inputWidth, int32_t inputHeight, int32_t batch);
    void Release();
    void KeepEveryLayer(bool keep) { keepEveryLayer_ = keep; }
    // Computes layers first..last for the first rows batch items; nothing
    // while the targets are dropped.
    void Run(int32_t rows, int32_t first, int32_t last);
    // Frees the input and every layer target but keeps the kernels and the
    // weight atlas, for a network that holds nothing between its runs and
    // will not run for a while; MakeTargetsAgain (false when they cannot be
    // made) brings them back before the next run.
    void DropTargets();
    bool MakeTargetsAgain();
    bool HoldsTargets() const { return input_.Exists(); }

    RenderTarget& Input() { return input_; }
    // An empty target for a layer the net does not have (also when not ready).
    // A layer in between may share its target with others (see above): its
    // output is there only until a later layer takes the target over.
    const RenderTarget& Output(int32_t layer) const;
    bool Ready() const { return ready_; }
    void SetGate(uint32_t texture) { gate_ = texture; }
    uint32_t Gate() const { return gate_; }
    uint32_t Atlas() const { return atlas_; }
    int32_t Batch() const { return batch_; }
    int32_t LayerCount() const { return layerCount_; }
    bool Fused(int32_t layer) const {
        return layer >= 0 && static_cast<size_t>(layer) < fused_.size() && fused_[static_cast<size_t>(layer)];
    }
    // Distinct kernel programs built: one per pass of a layer, shared by layers
    // of the same shape.
    int32_t ProgramCount() const;

private:
    static constexpr int32_t kOtherUniformVectors = 64;
    enum Kernel { kConv, kDepthwise, kPointwise, kSeparable, kDepthwiseAct, kRowSum, kPoolDense, kScaleAdd,
                  kDeconv2, kKernelCount };
    static Kernel KernelOf(const LayerRecord& layer);  // the one-pass kernel of a layer
    // The #define block that fixes the layer's figures in its own kernel builds.
    ShaderSource LayerDefines(const LayerRecord& layer) const;
    void SetLayerUniforms(const Pass& pass, const LayerRecord& layer, const RenderTarget& source) const;
    // The depthwise taps and biases of a fused separable layer as floats, for
    // the kernel's uniform array; empty when they do not fit in one.
    static std::vector<float> DepthwiseTerms(const LayerRecord& layer, const uint8_t* blob);
    void DrawPass(const ShaderProgram& program, const LayerRecord& layer, const std::vector<float>& depthwise,
                  const uint32_t* units, int unitCount, const RenderTarget& source, const RenderTarget& target,
                  bool result, int32_t width, int32_t rows) const;
    // Makes the input and chooses the target of every layer's output and
    // temporary and makes the targets; false when one cannot be made.
    bool MakeTargets();
    const RenderTarget& Temp(int32_t layer) const;

    const LayerRecord* layers_ = nullptr;
    int32_t layerCount_ = 0;
    int32_t inputWidth_ = 0;
    int32_t inputHeight_ = 0;
    int32_t batch_ = 0;
    int32_t atlasRows_ = 0;
    bool ready_ = false;
    uint32_t atlas_ = 0;
    uint32_t gate_ = 0;
    const void* atlasKey_ = nullptr;
    bool keepEveryLayer_ = false;
    RenderTarget input_;
    std::vector<RenderTarget> targets_;  // results, then the shared ones
    std::vector<int32_t> outputOf_;      // per layer: its output's index in targets_
    std::vector<int32_t> tempOf_;        // per layer: its temporary's index, -1 for none
    std::vector<bool> fused_;
    std::vector<bool> result_;  // per layer: no later layer reads it
    std::vector<std::vector<float>> depthwise_;  // per layer, see DepthwiseTerms
    // Two per layer: its one pass, or the depthwise and the 1 x 1 pass of an
    // unfused separable block.
    std::unique_ptr<ShaderProgram[]> programs_;
    ScreenQuad quad_;
};
