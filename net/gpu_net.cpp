/*
 * Runs a table of layer records as a chain of fragment shader passes, each reading earlier layers'
 * textures and the weight atlas. Create settles which separable layers are fused, then plans and
 * makes the targets, then builds the kernels; both later steps depend on the fusing choice. Run
 * walks the layers in order and looks up their textures through outputOf_ and tempOf_, which hold
 * good only in that order because targets are reused. The layer records are kept by pointer, so
 * they must outlive the net's use of them.
 */
#include "net/gpu_net.h"

#include <algorithm>
#include <set>
#include <string>

#include "glsl_sources.h"
#include "gpu/gl.h"
#include "gpu/pass.h"
#include "gpu/shared_texture_cache.h"
#include "net/half_float.h"
#include "net/weight_atlas.h"

namespace {

// One RGBA texel holds four channels, so 5 channels take 2 slices, the last one partly filled.
int32_t Slices(int32_t channels) { return (channels + 3) / 4; }

// Each activation code under its kernel name ("ACT_RELU" and so on).
ShaderSource ActivationDefines() {
    ShaderSource block;
    for (const ActivationName& activation : kActivationNames) block.Define(activation.define, activation.code);
    return block;
}

// The defines go in front of the prelude and the kernel so that both see them.
bool BuildKernel(ShaderProgram& program, const char* kernelMain, const ShaderSource& defines) {
    return program.Create(ScreenQuadVertexSource(), defines + glsl::net_kernels_layer_prelude + kernelMain);
}

// The order must match the Kernel enum entry for entry, since the enum value is the index and is
// not checked.
const char* KernelSource(int kernel) {
    static const char* const sources[] = {glsl::net_kernels_conv,          glsl::net_kernels_depthwise,
                                          glsl::net_kernels_pointwise,     glsl::net_kernels_separable,
                                          glsl::net_kernels_depthwise_act, glsl::net_kernels_row_sum,
                                          glsl::net_kernels_pool_dense,    glsl::net_kernels_scale_add,
                                          glsl::net_kernels_deconv2};
    return sources[kernel];
}

}  // namespace

// Compares estimated costs; the constant is charged to the two-pass form alone, which favours
// fusing small layers. With K = 3 and 4 slices in and out, 32 x 32 gives 963,840 against 380,928
// and fuses, while 64 x 64 gives 1,455,360 against 1,523,712 and runs as two passes. A tie fuses.
bool SeparableRunsFused(const LayerRecord& layer) {
    const double w = layer.OutW, h = layer.OutH, k = layer.K;
    const double sin = Slices(layer.Cin), sout = Slices(layer.Cout);
    const double twoPass = w * h * sin * (2 * k * k + 1) + w * h * sout * (5 * sin + 1) + 800000.0;
    const double onePass = w * h * sout * ((2 * k * k + 5) * sin + 1);
    return twoPass >= onePass;
}

bool GpuNet::Create(const LayerRecord* layers, int32_t layerCount, const uint8_t* blob, int32_t atlasRows,
                   int32_t inputWidth, int32_t inputHeight, int32_t batch) {
    // Must come before layerCount_ is overwritten, because Release uses the old count to walk the
    // old programs.
    Release();
    layers_ = layers;
    layerCount_ = layerCount;
    inputWidth_ = inputWidth;
    inputHeight_ = inputHeight;
    batch_ = batch;
    atlasRows_ = atlasRows;

    bool ok = quad_.Create();
    if (ok) {
        const WeightAtlasSource source{blob, atlasRows};
        // The blob's address is the sharing key, so nets made from the same blob use one atlas.
        // atlasKey_ is set only on success, so Release gives back only what was acquired.
        atlas_ = AcquireShared(blob, CreateWeightAtlas, &source);
        atlasKey_ = atlas_ != 0 ? blob : nullptr;
        ok = atlas_ != 0;
    }
    if (ok) {
        const size_t count = static_cast<size_t>(std::max(layerCount, 0));
        // Has to be filled before MakeTargets, which plans a temporary for each separable layer
        // that is not fused.
        fused_.assign(count, false);
        for (int32_t j = 0; j < layerCount; ++j)
            fused_[static_cast<size_t>(j)] = layers[j].type == kSeparableLayer && SeparableRunsFused(layers[j]);
        ok = MakeTargets();
    }
    if (ok) {
        const size_t count = static_cast<size_t>(std::max(layerCount, 0));
        depthwise_.assign(count, {});
        // Two slots per layer keep the index simple: layer j owns 2 * j and 2 * j + 1, and the
        // second stays unbuilt for a one-pass layer.
        programs_.reset(new ShaderProgram[2 * count]);
        for (int32_t j = 0; j < layerCount && ok; ++j) {
            const LayerRecord& layer = layers[j];
            const size_t at = static_cast<size_t>(j);
            ShaderSource defines = LayerDefines(layer);
            if (ok && layer.type == kSeparableLayer && fused_[at]) {
                // The define and the upload in DrawPass both hang on this list being non-empty, so
                // the kernel and its data agree on where the terms come from. Four floats make one
                // vector.
                depthwise_[at] = DepthwiseTerms(layer, blob);
                if (!depthwise_[at].empty())
                    defines.Define("DepthwiseTerms", static_cast<int32_t>(depthwise_[at].size() / 4));
            }
            if (ok && layer.type == kSeparableLayer && !fused_[at]) {
                ok = BuildKernel(programs_[2 * at], KernelSource(kDepthwise), defines) &&
                     BuildKernel(programs_[2 * at + 1], KernelSource(kPointwise), defines);
            } else if (ok) {
                ok = BuildKernel(programs_[2 * at], KernelSource(KernelOf(layer)), defines);
            }
        }
    }
    // A failure at any stage undoes the earlier ones, so a net is either ready or empty.
    if (!ok) {
        Release();
        return false;
    }
    ready_ = true;
    return true;
}

// The plan in outputOf_ and tempOf_ stays and ready_ remains true; with the input gone
// HoldsTargets is false, which makes Run return at once.
void GpuNet::DropTargets() {
    input_.Release();
    for (RenderTarget& target : targets_) target.Release();
}

bool GpuNet::MakeTargetsAgain() {
    if (!ready_) return false;
    if (HoldsTargets()) return true;
    if (MakeTargets()) return true;
    // The input is made first, so after a partial failure HoldsTargets would report true with
    // layer targets missing; dropping everything prevents that.
    DropTargets();
    return false;
}

// Can be called on an empty or half-built net. The gate and the KeepEveryLayer choice are left
// alone, so a choice made before Create survives the Release inside it.
void GpuNet::Release() {
    for (int32_t k = 0; programs_ && k < 2 * layerCount_; ++k) programs_[static_cast<size_t>(k)].Release();
    programs_.reset();
    quad_.Release();
    input_.Release();
    for (RenderTarget& target : targets_) target.Release();
    targets_.clear();
    outputOf_.clear();
    tempOf_.clear();
    result_.clear();
    fused_.clear();
    depthwise_.clear();
    if (atlasKey_ != nullptr) ReleaseShared(atlasKey_);
    atlasKey_ = nullptr;
    atlas_ = 0;
    ready_ = false;
}

// Plans on paper first: finds each layer's last reader, lists the spans during which textures are
// needed, packs the spans into slots, and only then creates textures at their final sizes.
bool GpuNet::MakeTargets() {
    if (!input_.Create(inputWidth_, inputHeight_ * batch_, GL_RGBA32F, false, 1)) return false;
    struct Use {
        int32_t layer, first, last, width, height;  // written at step first, last read at step last
        bool temp;
    };
    const int32_t n = layerCount_;
    std::vector<int32_t> lastRead(static_cast<size_t>(n), -1);
    // Going up through the readers leaves the latest one in place. Sc and Rsc are stored one
    // higher than the layer they name, so 0 turns into -1 and is skipped along with the negative
    // codes of in and res.
    for (int32_t i = 0; i < n; ++i)
        for (int32_t from : {layers_[i].in, layers_[i].res, layers_[i].Sc - 1, layers_[i].Rsc - 1})
            if (from >= 0 && from < i) lastRead[static_cast<size_t>(from)] = i;
    result_.assign(static_cast<size_t>(n), false);
    for (int32_t j = 0; j < n; ++j) result_[static_cast<size_t>(j)] = lastRead[static_cast<size_t>(j)] < 0;
    std::vector<Use> uses;
    for (int32_t j = 0; j < n; ++j) {
        const LayerRecord& layer = layers_[j];
        const int32_t height = layer.OutH * batch_;
        const bool result = lastRead[static_cast<size_t>(j)] < 0;
        // Slices lie side by side and batch items on top of each other: 10 channels at OutW 64
        // need a width of 3 * 64 = 192. A result gets n as its last step, one past the final
        // layer.
        uses.push_back({j, j, result ? n : lastRead[static_cast<size_t>(j)], Slices(layer.Cout) * layer.OutW, height,
                        false});
        // The temporary is written and read within step j alone. The output of the same layer is
        // listed before it and is still busy at j, so the two never share a target.
        if (layer.type == kSeparableLayer && !fused_[static_cast<size_t>(j)])
            uses.push_back({j, j, j, Slices(layer.Cin) * layer.OutW, height, true});
    }
    // Results first, each alone; then every other use goes to the free shared
    // target that grows least, or to a new one.
    struct Shared {
        int32_t width, height, busyUntil;
    };
    std::vector<Shared> shared;
    std::vector<int32_t> slotOf(uses.size(), -1);
    for (size_t u = 0; u < uses.size(); ++u) {
        const Use& use = uses[u];
        if (use.last == n || keepEveryLayer_) {
            slotOf[u] = static_cast<int32_t>(shared.size());
            // n + 1 lies beyond every step, so no later use finds this slot free.
            shared.push_back({use.width, use.height, n + 1});
            continue;
        }
        int32_t best = -1;
        int64_t bestGrowth = 0;
        for (size_t s = 0; s < shared.size(); ++s) {
            // A slot last read at step 4 is free from step 5, not 4: a layer must not draw into a
            // texture it is reading.
            if (shared[s].busyUntil >= use.first) continue;
            // Growth is counted in texels: a 100 x 50 slot taking an 80 x 60 use becomes 100 x 60
            // and grows by 1000. A use that already fits costs 0, and the earliest slot wins a
            // tie. The products are 64-bit to avoid overflow.
            const int64_t growth = int64_t(std::max(shared[s].width, use.width)) * std::max(shared[s].height, use.height) -
                                   int64_t(shared[s].width) * shared[s].height;
            if (best < 0 || growth < bestGrowth) {
                best = static_cast<int32_t>(s);
                bestGrowth = growth;
            }
        }
        if (best < 0) {
            best = static_cast<int32_t>(shared.size());
            shared.push_back({use.width, use.height, use.last});
        }
        Shared& s = shared[static_cast<size_t>(best)];
        s.width = std::max(s.width, use.width);
        s.height = std::max(s.height, use.height);
        s.busyUntil = use.last;
        slotOf[u] = best;
    }
    targets_.resize(shared.size());
    outputOf_.assign(static_cast<size_t>(n), -1);
    tempOf_.assign(static_cast<size_t>(n), -1);
    for (size_t u = 0; u < uses.size(); ++u)
        (uses[u].temp ? tempOf_ : outputOf_)[static_cast<size_t>(uses[u].layer)] = slotOf[u];
    for (size_t s = 0; s < shared.size(); ++s)
        if (!targets_[s].Create(shared[s].width, shared[s].height, GL_RGBA32F, false, 1)) return false;
    return true;
}

const RenderTarget& GpuNet::Output(int32_t layer) const {
    static const RenderTarget kEmpty;
    if (layer < 0 || static_cast<size_t>(layer) >= outputOf_.size()) return kEmpty;
    return targets_[static_cast<size_t>(outputOf_[static_cast<size_t>(layer)])];
}

// Only for a separable layer that is not fused; other layers have -1 here, and the index is not
// checked.
const RenderTarget& GpuNet::Temp(int32_t layer) const {
    return targets_[static_cast<size_t>(tempOf_[static_cast<size_t>(layer)])];
}

// Counts program ids, not slots, so layers sharing a program count once and unbuilt slots with id
// 0 are left out.
int32_t GpuNet::ProgramCount() const {
    std::set<uint32_t> distinct;
    for (int32_t k = 0; programs_ && k < 2 * layerCount_; ++k)
        if (programs_[static_cast<size_t>(k)].Id() != 0) distinct.insert(programs_[static_cast<size_t>(k)].Id());
    return static_cast<int32_t>(distinct.size());
}

void GpuNet::Run(int32_t rows, int32_t first, int32_t last) {
    if (!ready_ || !HoldsTargets()) return;
    // Zero, negative or too large a row count means the whole batch, and a negative or too large
    // last means the final layer, so Run(0, 0, -1) computes everything.
    if (rows <= 0 || rows >= batch_) rows = batch_;
    if (last < 0 || last >= layerCount_) last = layerCount_ - 1;
    first = std::max(first, 0);
    for (int32_t i = first; i <= last; ++i) {
        const LayerRecord& layer = layers_[i];
        const RenderTarget& sourceTarget = layer.in < 0 ? input_ : Output(layer.in);
        const uint32_t source = sourceTarget.Texture(0);
        // The atlas stands in where a layer has no residual or scale input, so the unit still has
        // a texture bound; the UseRes, UseSc and UseRsc defines tell the kernel whether that input
        // counts.
        const uint32_t residual = layer.res == kNoResidual     ? atlas_
                                  : layer.res == kNetworkInput ? input_.Texture(0)
                                                               : Output(layer.res).Texture(0);
        const uint32_t scale = layer.Sc < 1 ? atlas_ : Output(layer.Sc - 1).Texture(0);
        const uint32_t residualScale = layer.Rsc < 1 ? atlas_ : Output(layer.Rsc - 1).Texture(0);
        const RenderTarget& output = Output(i);
        const bool result = result_[static_cast<size_t>(i)];
        const int32_t width = Slices(layer.Cout) * layer.OutW;

        const ShaderProgram* programs = &programs_[2 * static_cast<size_t>(i)];
        // The depthwise pass fills the temporary and the pointwise pass reads it as its source, so
        // their order is fixed. The temporary is passed as no result, since nothing outside this
        // step reads it.
        if (layer.type == kSeparableLayer && !fused_[static_cast<size_t>(i)]) {
            const RenderTarget& temp = Temp(i);
            const uint32_t depthwiseUnits[4] = {atlas_, source, residual, gate_};
            DrawPass(programs[0], layer, {}, depthwiseUnits, 4, sourceTarget, temp, false,
                     Slices(layer.Cin) * layer.OutW, rows);
            const uint32_t pointwiseUnits[4] = {atlas_, temp.Texture(0), residual, gate_};
            DrawPass(programs[1], layer, {}, pointwiseUnits, 4, temp, output, result, width, rows);
            continue;
        }
        // The positions must match the sampler numbers set in SetLayerUniforms: 0 atlas, 1 source,
        // 2 residual, 3 gate, 4 scale, 5 residual scale.
        const uint32_t units[6] = {atlas_, source, residual, gate_, scale, residualScale};
        DrawPass(programs[0], layer, depthwise_[static_cast<size_t>(i)], units, 6, sourceTarget, output, result, width,
                 rows);
    }
}

// Create asks this only for layers built as one pass, so a separable layer here is a fused one.
// Types not listed fall to the plain convolution.
GpuNet::Kernel GpuNet::KernelOf(const LayerRecord& layer) {
    switch (layer.type) {
        case kSeparableLayer: return kSeparable;
        case kDepthwiseLayer: return kDepthwiseAct;
        case kRowSumLayer: return kRowSum;
        case kPooledDenseLayer: return kPoolDense;
        case kScaleAddLayer: return kScaleAdd;
        case kTransposedLayer: return kDeconv2;
        default: return kConv;
    }
}

// The source target is passed only for its size; its texture is already among the units. Drawing
// covers the first rows items: 2 rows of OutH 64 in a batch of 4 draw 128 of the layer's 256
// lines.
void GpuNet::DrawPass(const ShaderProgram& program, const LayerRecord& layer, const std::vector<float>& depthwise,
                      const uint32_t* units, int unitCount, const RenderTarget& source, const RenderTarget& target,
                      bool result, int32_t width, int32_t rows) const {
    Pass pass(program, units, unitCount);
    SetLayerUniforms(pass, layer, source);
    if (!depthwise.empty())
        pass.Vec4Array("DepthwiseW", depthwise.data(), static_cast<GLsizei>(depthwise.size() / 4));
    // The clear is for the items this run leaves out of a network result,
    // which must read as zero; a run over every item writes every texel
    // itself. A layer some later layer reads is read only where this run
    // wrote (the kernels keep to their own item), so its target needs none,
    // unless every layer keeps its own target to be looked at.
    const int32_t height = rows * layer.OutH;
    pass.Draw(target, width, height, quad_, (result || keepEveryLayer_) && height < target.height);
}

// Cin 16 with K 3 needs 4 * 9 = 36 tap vectors and 4 bias vectors, 40 in all; under a limit of 224
// there is room for 160, so they fit. Asking for the limit needs a current GL context.
std::vector<float> GpuNet::DepthwiseTerms(const LayerRecord& layer, const uint8_t* blob) {
    const int32_t taps = Slices(layer.Cin) * layer.K * layer.K, biases = Slices(layer.Cin);
    GLint vectors = 0;
    glGetIntegerv(GL_MAX_FRAGMENT_UNIFORM_VECTORS, &vectors);
    // Room is left for the kernel's other uniforms; a layer with more terms
    // reads them from the atlas.
    if (taps + biases > vectors - kOtherUniformVectors) return {};
    std::vector<float> terms;
    terms.reserve(static_cast<size_t>(taps + biases) * 4);
    auto copy = [&terms, blob](int32_t first, int32_t count) {
        for (int32_t i = 0; i < 4 * count; ++i) {
            // first counts four-component vectors of 16-bit halves, so vector 10 starts at byte
            // 80. The low byte comes first and is joined by hand, which works whatever the host's
            // byte order or the blob's alignment.
            const uint8_t* at = blob + (static_cast<size_t>(first) * 4 + static_cast<size_t>(i)) * 2;
            terms.push_back(HalfBitsToFloat(static_cast<uint16_t>(at[0] | (at[1] << 8))));
        }
    };
    // Taps go first, so the biases start at vector index taps in the uniform array.
    copy(layer.Base, taps);
    copy(layer.Bias, biases);
    return terms;
}

// Figures written here become constants in the kernel text, so changing one means building the
// kernel again. Offsets into the atlas are left to SetLayerUniforms, which lets layers of the same
// shape have the same text.
ShaderSource GpuNet::LayerDefines(const LayerRecord& layer) const {
    int32_t srcW = inputWidth_, srcH = inputHeight_, cols = 1;
    if (layer.in >= 0) {
        const LayerRecord& from = layers_[layer.in];
        srcW = from.OutW;
        srcH = from.OutH;
        cols = from.K;
    }
    // The network input's size is the default, which is what a residual taken from the input
    // needs.
    int32_t resW = inputWidth_, resH = inputHeight_;
    if (layer.res >= 0) {
        resW = layers_[layer.res].OutW;
        resH = layers_[layer.res].OutH;
    }
    // With Up at 1 a 32 x 32 source is presented as InW and InH 64, while SrcW and SrcH keep the
    // real 32.
    const int32_t up = layer.Up == 1 ? 2 : 1;
    ShaderSource block = ActivationDefines();
    block.Define("LAYER_FIXED", 1);
    block.Define("OutW", layer.OutW);
    block.Define("OutH", layer.OutH);
    block.Define("InW", srcW * up);
    block.Define("InH", srcH * up);
    block.Define("SrcW", srcW);
    block.Define("SrcH", srcH);
    block.Define("Sin", Slices(layer.Cin));
    block.Define("K", layer.K);
    block.Define("Stride", layer.stride);
    block.Define("PadT", layer.padT);
    block.Define("PadL", layer.padL);
    block.Define("ActT", layer.ActT);
    block.Define("Act2T", layer.Act2T);
    block.Define("Mid", layer.Mid);
    block.Define("Post", layer.Post);
    block.Define("Up", layer.Up);
    block.Define("Pool", layer.pool);
    block.Define("UseRes", layer.res != kNoResidual ? 1 : 0);
    block.Define("ResS", layer.res != kNoResidual ? Slices(layer.ResC) : 0);
    block.Define("ResW", resW);
    block.Define("ResH", resH);
    block.Define("UseSc", layer.Sc > 0 ? 1 : 0);
    block.Define("UseRsc", layer.Rsc > 0 ? 1 : 0);
    block.Define("Cols", cols);
    return block;
}

void GpuNet::SetLayerUniforms(const Pass& pass, const LayerRecord& layer, const RenderTarget& source) const {
    pass.Int("Atlas", 0);
    pass.Int("Src", 1);
    pass.Int("Res", 2);
    pass.Int("Gate", 3);
    pass.Int("Scale", 4);
    pass.Int("RScale", 5);
    // Sent as a uniform and not as a define, so SetGate can add or remove a gate between runs
    // without a rebuild.
    pass.Int("UseGate", gate_ != 0 ? 1 : 0);
    pass.Int("Base", layer.Base);
    pass.Int("Bias", layer.Bias);
    pass.Int("Base2", layer.Base2);
    pass.Int("Bias2", layer.Bias2);
    pass.Int("Alpha", layer.Alpha);
    pass.Float("Zero", 0.0f);
    pass.Vec2("AtlasScale", 1.0f / float(kWeightAtlasWidth), 1.0f / float(std::max(atlasRows_, 1)));
    // Divides by the size of the target, not of the layer: a shared target may be larger, so a
    // layer 192 wide in a target 256 wide must scale by 1/256. The floor of 1 avoids a division by
    // zero for an empty target.
    pass.Vec2("SrcScale", 1.0f / float(std::max(source.width, 1)), 1.0f / float(std::max(source.height, 1)));
    // Any negative res takes the input's size, matching the texture Run binds when the residual is
    // the network input.
    const RenderTarget& res = layer.res >= 0 ? Output(layer.res) : input_;
    pass.Vec2("ResScale", 1.0f / float(std::max(res.width, 1)), 1.0f / float(std::max(res.height, 1)));
    // Sc and Rsc are one-based here as well: 5 means the output of layer 4, and 0 means none, with
    // the input's size as filler.
    const RenderTarget& scale = layer.Sc > 0 ? Output(layer.Sc - 1) : input_;
    pass.Vec2("ScScale", 1.0f / float(std::max(scale.width, 1)), 1.0f / float(std::max(scale.height, 1)));
    const RenderTarget& residualScale = layer.Rsc > 0 ? Output(layer.Rsc - 1) : input_;
    pass.Vec2("RscScale", 1.0f / float(std::max(residualScale.width, 1)),
              1.0f / float(std::max(residualScale.height, 1)));
}
