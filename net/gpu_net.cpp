#include "net/gpu_net.h"

#include <algorithm>
#include <string>

#include "glsl_sources.h"
#include "gpu/gl.h"
#include "gpu/pass.h"
#include "gpu/shared_texture_cache.h"
#include "net/weight_atlas.h"

namespace {

int32_t Slices(int32_t channels) { return (channels + 3) / 4; }

bool BuildKernel(ShaderProgram& program, const char* kernelMain) {
    std::string fragment = glsl::net_kernels_layer_prelude;
    fragment += kernelMain;
    return program.Build(glsl::gpu_screen_quad_vertex, fragment);
}

}  // namespace

bool SeparableRunsFused(const LayerRecord& layer) {
    const double w = layer.OutW, h = layer.OutH, k = layer.K;
    const double sin = Slices(layer.Cin), sout = Slices(layer.Cout);
    const double twoPass = w * h * sin * (2 * k * k + 1) + w * h * sout * (5 * sin + 1) + 800000.0;
    const double onePass = w * h * sout * ((2 * k * k + 5) * sin + 1);
    return twoPass >= onePass;
}

bool GpuNet::Build(const LayerRecord* layers, int32_t layerCount, const uint8_t* blob, int32_t atlasRows,
                   int32_t inputWidth, int32_t inputHeight, int32_t batch) {
    Teardown();
    layers_ = layers;
    layerCount_ = layerCount;
    inputWidth_ = inputWidth;
    inputHeight_ = inputHeight;
    batch_ = batch;
    atlasRows_ = atlasRows;

    bool ok = BuildKernel(programs_[kConv], glsl::net_kernels_conv) &&
              BuildKernel(programs_[kDepthwise], glsl::net_kernels_depthwise) &&
              BuildKernel(programs_[kPointwise], glsl::net_kernels_pointwise) &&
              BuildKernel(programs_[kSeparable], glsl::net_kernels_separable) && quad_.Initialise();
    const bool anyLater = std::any_of(layers, layers + std::max(layerCount, 0),
                                      [](const LayerRecord& layer) { return layer.type >= 2; });
    if (ok && anyLater) {
        ok = BuildKernel(programs_[kDepthwiseAct], glsl::net_kernels_depthwise_act) &&
             BuildKernel(programs_[kRowSum], glsl::net_kernels_row_sum) &&
             BuildKernel(programs_[kPoolDense], glsl::net_kernels_pool_dense) &&
             BuildKernel(programs_[kScaleAdd], glsl::net_kernels_scale_add) &&
             BuildKernel(programs_[kDeconv2], glsl::net_kernels_deconv2);
    }
    ok = ok && input_.Create(inputWidth, inputHeight * batch, GL_RGBA32F, false, 1);
    if (ok) {
        const WeightAtlasSource source{blob, atlasRows};
        atlas_ = AcquireShared(blob, CreateWeightAtlas, &source);
        atlasKey_ = atlas_ != 0 ? blob : nullptr;
        ok = atlas_ != 0;
    }
    if (ok) {
        outputs_.resize(static_cast<size_t>(std::max(layerCount, 0)));
        temps_.resize(static_cast<size_t>(std::max(layerCount, 0)));
        fused_.assign(static_cast<size_t>(std::max(layerCount, 0)), false);
        for (int32_t j = 0; j < layerCount && ok; ++j) {
            const LayerRecord& layer = layers[j];
            const size_t at = static_cast<size_t>(j);
            ok = outputs_[at].Create(Slices(layer.Cout) * layer.OutW, layer.OutH * batch, GL_RGBA32F, false, 1);
            if (ok && layer.type == 1) {
                fused_[at] = SeparableRunsFused(layer);
                if (!fused_[at])
                    ok = temps_[at].Create(Slices(layer.Cin) * layer.OutW, layer.OutH * batch, GL_RGBA32F, false, 1);
            }
        }
    }
    if (!ok) {
        Teardown();
        return false;
    }
    ready_ = true;
    return true;
}

void GpuNet::Teardown() {
    for (ShaderProgram& program : programs_) program.Release();
    quad_.Release();
    input_.Destroy();
    for (RenderTarget& target : outputs_) target.Destroy();
    for (RenderTarget& target : temps_) target.Destroy();
    outputs_.clear();
    temps_.clear();
    fused_.clear();
    if (atlasKey_ != nullptr) ReleaseShared(atlasKey_);
    atlasKey_ = nullptr;
    atlas_ = 0;
    ready_ = false;
}

const RenderTarget& GpuNet::Output(int32_t layer) const {
    static const RenderTarget kEmpty;
    if (layer < 0 || static_cast<size_t>(layer) >= outputs_.size()) return kEmpty;
    return outputs_[static_cast<size_t>(layer)];
}

int32_t GpuNet::ProgramCount() const {
    return static_cast<int32_t>(
        std::count_if(std::begin(programs_), std::end(programs_), [](const ShaderProgram& p) { return p.Id() != 0; }));
}

void GpuNet::Run(int32_t rows, int32_t first, int32_t last) {
    if (!ready_) return;
    if (rows <= 0 || rows >= batch_) rows = batch_;
    if (last < 0 || last >= layerCount_) last = layerCount_ - 1;
    first = std::max(first, 0);
    for (int32_t i = first; i <= last; ++i) {
        const LayerRecord& layer = layers_[i];
        const RenderTarget& sourceTarget = layer.in < 0 ? input_ : outputs_[static_cast<size_t>(layer.in)];
        const uint32_t source = sourceTarget.Texture(0);
        const uint32_t residual = layer.res == -2   ? atlas_
                                  : layer.res == -1 ? input_.Texture(0)
                                                    : outputs_[static_cast<size_t>(layer.res)].Texture(0);
        const uint32_t scale = layer.Sc < 1 ? atlas_ : outputs_[static_cast<size_t>(layer.Sc - 1)].Texture(0);
        const uint32_t residualScale =
            layer.Rsc < 1 ? atlas_ : outputs_[static_cast<size_t>(layer.Rsc - 1)].Texture(0);
        const RenderTarget& output = outputs_[static_cast<size_t>(i)];

        if (layer.type == 1 && !fused_[static_cast<size_t>(i)]) {
            const RenderTarget& temp = temps_[static_cast<size_t>(i)];
            const uint32_t depthwiseUnits[4] = {atlas_, source, residual, gate_};
            DrawPass(kDepthwise, layer, depthwiseUnits, 4, sourceTarget, temp, rows);
            const uint32_t pointwiseUnits[4] = {atlas_, temp.Texture(0), residual, gate_};
            DrawPass(kPointwise, layer, pointwiseUnits, 4, temp, output, rows);
            continue;
        }
        Kernel kernel = kConv;
        switch (layer.type) {
            case 1: kernel = kSeparable; break;
            case 2: kernel = kDepthwiseAct; break;
            case 3: kernel = kRowSum; break;
            case 4: kernel = kPoolDense; break;
            case 5: kernel = kScaleAdd; break;
            case 6: kernel = kDeconv2; break;
            default: kernel = kConv; break;
        }
        const uint32_t units[6] = {atlas_, source, residual, gate_, scale, residualScale};
        DrawPass(kernel, layer, units, 6, sourceTarget, output, rows);
    }
}

void GpuNet::DrawPass(Kernel kernel, const LayerRecord& layer, const uint32_t* units, int unitCount,
                      const RenderTarget& source, const RenderTarget& target, int32_t rows) const {
    const ShaderProgram& program = programs_[kernel];
    Pass pass(program, units, unitCount);
    SetLayerUniforms(program, layer, source);
    pass.Draw(target, target.width, rows * layer.OutH, quad_);
}

void GpuNet::SetLayerUniforms(const ShaderProgram& program, const LayerRecord& layer,
                              const RenderTarget& source) const {
    int32_t srcW = inputWidth_, srcH = inputHeight_, cols = 1;
    if (layer.in >= 0) {
        const LayerRecord& from = layers_[layer.in];
        srcW = from.OutW;
        srcH = from.OutH;
        cols = from.K;
    }
    int32_t resW = inputWidth_, resH = inputHeight_;
    if (layer.res >= 0) {
        resW = layers_[layer.res].OutW;
        resH = layers_[layer.res].OutH;
    }
    const int32_t up = layer.Up == 1 ? 2 : 1;
    glUniform1i(program.UniformLocation("Atlas"), 0);
    glUniform1i(program.UniformLocation("Src"), 1);
    glUniform1i(program.UniformLocation("Res"), 2);
    glUniform1i(program.UniformLocation("Gate"), 3);
    glUniform1i(program.UniformLocation("Scale"), 4);
    glUniform1i(program.UniformLocation("RScale"), 5);
    glUniform1i(program.UniformLocation("OutW"), layer.OutW);
    glUniform1i(program.UniformLocation("OutH"), layer.OutH);
    glUniform1i(program.UniformLocation("InW"), srcW * up);
    glUniform1i(program.UniformLocation("InH"), srcH * up);
    glUniform1i(program.UniformLocation("SrcW"), srcW);
    glUniform1i(program.UniformLocation("SrcH"), srcH);
    glUniform1i(program.UniformLocation("Sin"), Slices(layer.Cin));
    glUniform1i(program.UniformLocation("K"), layer.K);
    glUniform1i(program.UniformLocation("Stride"), layer.stride);
    glUniform1i(program.UniformLocation("PadT"), layer.padT);
    glUniform1i(program.UniformLocation("PadL"), layer.padL);
    glUniform1i(program.UniformLocation("Base"), layer.Base);
    glUniform1i(program.UniformLocation("Bias"), layer.Bias);
    glUniform1i(program.UniformLocation("Base2"), layer.Base2);
    glUniform1i(program.UniformLocation("Bias2"), layer.Bias2);
    glUniform1i(program.UniformLocation("Alpha"), layer.Alpha);
    glUniform1i(program.UniformLocation("ActT"), layer.ActT);
    glUniform1i(program.UniformLocation("Act2T"), layer.Act2T);
    glUniform1i(program.UniformLocation("Mid"), layer.Mid);
    glUniform1i(program.UniformLocation("Post"), layer.Post);
    glUniform1i(program.UniformLocation("Up"), layer.Up);
    glUniform1i(program.UniformLocation("Pool"), layer.pool);
    glUniform1i(program.UniformLocation("UseRes"), layer.res != -2 ? 1 : 0);
    glUniform1i(program.UniformLocation("ResS"), layer.res != -2 ? Slices(layer.ResC) : 0);
    glUniform1i(program.UniformLocation("ResW"), resW);
    glUniform1i(program.UniformLocation("ResH"), resH);
    glUniform1i(program.UniformLocation("UseSc"), layer.Sc > 0 ? 1 : 0);
    glUniform1i(program.UniformLocation("UseRsc"), layer.Rsc > 0 ? 1 : 0);
    glUniform1i(program.UniformLocation("UseGate"), gate_ != 0 ? 1 : 0);
    glUniform1i(program.UniformLocation("Cols"), cols);
    glUniform2f(program.UniformLocation("AtlasScale"), 1.0f / float(kWeightAtlasWidth),
                1.0f / float(std::max(atlasRows_, 1)));
    glUniform2f(program.UniformLocation("SrcScale"), 1.0f / float(std::max(source.width, 1)),
                1.0f / float(std::max(source.height, 1)));
}
