/*
 * Interprets a TFLite graph on the CPU, one operator at a time in plain loops. Load reads the
 * model, refuses operators outside the supported set and fills in the constant tensors. Run stores
 * the input and walks the operators in file order; Execute takes its operands from the table of
 * tensor values and puts its result back there, so a tensor has to be produced before an operator
 * reads it. Values and Shape look tensors up by name afterwards. Data lies as height, width,
 * channel, with the channel varying fastest.
 */
#include "tests/support/tflite_reference.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <stdexcept>

using namespace tflite_file;

namespace {

// Keep this in step with the branches of Execute: a name listed here without a branch passes Load
// and then throws in Run.
const std::set<std::string> kSupported = {
    "DEQUANTIZE", "CONV_2D", "DEPTHWISE_CONV_2D", "ADD", "MUL", "RELU", "PRELU", "HARD_SWISH", "LOGISTIC",
    "MAX_POOL_2D", "PAD", "MEAN", "RESIZE_BILINEAR", "RESHAPE", "CONCATENATION", "Convolution2DTransposeBias"};

struct Dims {
    int32_t h, w, c;
};

// The spatial operators index without a batch term, which holds only for a batch of 1.
Dims DimsOf(const Tensor& t) {
    if (t.shape.size() != 4 || t.shape[0] != 1) throw std::runtime_error("tensor " + t.name + " is not 1 x H x W x C");
    return Dims{t.shape[1], t.shape[2], t.shape[3]};
}

// TFLite's padding: the zero rows before the input for SAME, none for VALID.
int32_t PadBefore(int32_t padding, int32_t in, int32_t out, int32_t k, int32_t stride, int32_t dilation) {
    if (padding != kSame) return 0;
    // A kernel of 3 with dilation 2 spans 5 input pixels.
    const int32_t effective = (k - 1) * dilation + 1;
    // An odd pixel of padding goes after the input: 192 in, 96 out, kernel 3 and stride 2 need 95
    // * 2 + 3 - 192 = 1 pixel, and 1 / 2 leaves 0 before. The maximum covers strides that step
    // past the kernel, where the total would be negative.
    return std::max((out - 1) * stride + effective - in, 0) / 2;
}

float Activate(float v, int32_t fused) {
    switch (fused) {
        case kActRelu: return std::max(v, 0.f);
        case kActRelu6: return std::min(std::max(v, 0.f), 6.f);
        case kActReluN1To1: return std::min(std::max(v, -1.f), 1.f);
        case kActTanh: return std::tanh(v);
        // Codes without a case above pass the value through unchanged.
        default: return v;
    }
}

}  // namespace

std::string ModelCachePath(const std::string& file) { return std::string(VELVORA_SOURCE_DIR) + "/tools/cache/" + file; }

bool TfliteReference::Load(const std::string& path, std::string* error) {
    if (!LoadModel(path, &model_, error)) return false;
    // Checked before anything runs, so the message can name the operator and the file.
    for (const Operator& op : model_.operators) {
        if (!kSupported.count(op.op)) {
            *error = path + ": the reference does not execute " + op.op;
            return false;
        }
    }
    // One slot per tensor, under the tensor's index in the model. Constants are copied in once and
    // serve every later Run; the other slots stay empty until an operator or the input fills them.
    values_.assign(model_.tensors.size(), {});
    for (size_t i = 0; i < model_.tensors.size(); ++i)
        if (model_.tensors[i].constant) values_[i] = model_.tensors[i].values;
    return true;
}

// The reference points into the table, so the next Run changes what it shows: copy the values to
// compare two runs. Unknown names share one empty vector.
const std::vector<float>& TfliteReference::Values(const std::string& tensorName) const {
    static const std::vector<float> none;
    const int32_t t = model_.FindTensor(tensorName);
    return t < 0 ? none : values_[static_cast<size_t>(t)];
}

std::vector<int32_t> TfliteReference::Shape(const std::string& tensorName) const {
    const int32_t t = model_.FindTensor(tensorName);
    return t < 0 ? std::vector<int32_t>() : model_.tensors[static_cast<size_t>(t)].shape;
}

void TfliteReference::Run(const std::vector<float>& input) {
    const int32_t in = model_.inputs.at(0);
    if (static_cast<int64_t>(input.size()) != model_.tensors[in].Elements())
        throw std::runtime_error("the input has the wrong number of values");
    values_[in] = input;
    for (const Operator& op : model_.operators) Execute(op);
}

void TfliteReference::Execute(const Operator& op) {
    const std::vector<Tensor>& tensors = model_.tensors;
    const int32_t outIndex = op.outputs[0];
    const Tensor& outTensor = tensors[outIndex];
    // Built apart from the table, because in() hands out references into it, and stored at the
    // end. The zeros matter: PAD writes only part of the output, and the transposed convolution
    // adds onto it.
    std::vector<float> out(static_cast<size_t>(outTensor.Elements()), 0.f);
    auto in = [&](int i) -> const std::vector<float>& { return values_[static_cast<size_t>(op.inputs[i])]; };
    auto inTensor = [&](int i) -> const Tensor& { return tensors[op.inputs[i]]; };

    // Stored values are floats already, and a reshape keeps the element order, so both are plain
    // copies.
    if (op.op == "DEQUANTIZE" || op.op == "RESHAPE") {
        out = in(0);
    } else if (op.op == "CONV_2D" || op.op == "DEPTHWISE_CONV_2D") {
        const bool depthwise = op.op == "DEPTHWISE_CONV_2D";
        const Dims a = DimsOf(inTensor(0)), o = DimsOf(outTensor);
        const std::vector<float>& x = in(0);
        const std::vector<float>& w = in(1);
        const std::vector<float>& bias = in(2);
        const std::vector<int32_t>& ks = inTensor(1).shape;  // O x KH x KW x I, depthwise 1 x KH x KW x C
        const int32_t kh = ks[1], kw = ks[2], ki = ks[3];
        const int32_t padT = PadBefore(op.padding, a.h, o.h, kh, op.strideH, op.dilationH);
        const int32_t padL = PadBefore(op.padding, a.w, o.w, kw, op.strideW, op.dilationW);
        for (int32_t y = 0; y < o.h; ++y)
            for (int32_t xo = 0; xo < o.w; ++xo)
                for (int32_t oc = 0; oc < o.c; ++oc) {
                    // An empty bias tensor counts as zero.
                    float acc = bias.empty() ? 0.f : bias[static_cast<size_t>(oc)];
                    for (int32_t ty = 0; ty < kh; ++ty) {
                        // With stride 2 and one row of padding, output row 0 starts at input row
                        // -1. Such taps are skipped, which equals reading zeros there.
                        const int32_t sy = y * op.strideH - padT + ty * op.dilationH;
                        if (sy < 0 || sy >= a.h) continue;
                        for (int32_t tx = 0; tx < kw; ++tx) {
                            const int32_t sx = xo * op.strideW - padL + tx * op.dilationW;
                            if (sx < 0 || sx >= a.w) continue;
                            const float* px = &x[(static_cast<size_t>(sy) * a.w + sx) * a.c];
                            if (depthwise) {
                                // With a depth multiplier of 2, output channels 4 and 5 both read
                                // input channel 2.
                                const int32_t ic = oc / op.depthMultiplier;
                                // Here ki is the number of output channels, so oc picks the weight
                                // directly.
                                acc += px[ic] * w[(static_cast<size_t>(ty) * kw + tx) * ki + oc];
                            } else {
                                // The output channel is the slowest index of the weights, so the
                                // ki weights for one tap lie together and line up with the
                                // channels at px.
                                const float* wk = &w[((static_cast<size_t>(oc) * kh + ty) * kw + tx) * ki];
                                for (int32_t ic = 0; ic < ki; ++ic) acc += px[ic] * wk[ic];
                            }
                        }
                    }
                    out[(static_cast<size_t>(y) * o.w + xo) * o.c + oc] = Activate(acc, op.activation);
                }
    } else if (op.op == "ADD" || op.op == "MUL") {
        // Same shapes, or the second (or first) operand broadcast per channel.
        const std::vector<float>& p = in(0);
        const std::vector<float>& q = in(1);
        const size_t n = out.size();
        for (size_t i = 0; i < n; ++i) {
            // The channel varies fastest, so i % C is the channel of element i when an operand
            // holds C values. A shorter operand must hold either one value per channel or a single
            // value for all.
            const float u = p.size() == n ? p[i] : p[i % p.size()];
            const float v = q.size() == n ? q[i] : q[i % q.size()];
            out[i] = Activate(op.op == "ADD" ? u + v : u * v, op.activation);
        }
    } else if (op.op == "RELU") {
        for (size_t i = 0; i < out.size(); ++i) out[i] = std::max(in(0)[i], 0.f);
    } else if (op.op == "PRELU") {
        const std::vector<float>& alpha = in(1);
        for (size_t i = 0; i < out.size(); ++i) {
            const float v = in(0)[i];
            // The slopes may number one per element, one per channel or one in all; the modulo
            // serves the three cases alike.
            out[i] = v >= 0.f ? v : v * alpha[i % alpha.size()];
        }
    } else if (op.op == "HARD_SWISH") {
        for (size_t i = 0; i < out.size(); ++i) {
            const float v = in(0)[i];
            // Gives 0 up to -3 and v itself from 3 on; between them v = 1 gives 1 * 4 / 6, about
            // 0.667.
            out[i] = v * std::min(std::max(v + 3.f, 0.f), 6.f) / 6.f;
        }
    } else if (op.op == "LOGISTIC") {
        for (size_t i = 0; i < out.size(); ++i) out[i] = 1.f / (1.f + std::exp(-in(0)[i]));
    } else if (op.op == "MAX_POOL_2D") {
        const Dims a = DimsOf(inTensor(0)), o = DimsOf(outTensor);
        const int32_t padT = PadBefore(op.padding, a.h, o.h, op.filterH, op.strideH, 1);
        const int32_t padL = PadBefore(op.padding, a.w, o.w, op.filterW, op.strideW, 1);
        for (int32_t y = 0; y < o.h; ++y)
            for (int32_t x = 0; x < o.w; ++x)
                for (int32_t c = 0; c < o.c; ++c) {
                    // Cells outside the input are skipped and not taken as zero, so a border
                    // window of negative values keeps its own maximum.
                    float best = -INFINITY;
                    for (int32_t fy = 0; fy < op.filterH; ++fy)
                        for (int32_t fx = 0; fx < op.filterW; ++fx) {
                            const int32_t sy = y * op.strideH - padT + fy, sx = x * op.strideW - padL + fx;
                            if (sy < 0 || sy >= a.h || sx < 0 || sx >= a.w) continue;
                            best = std::max(best, in(0)[(static_cast<size_t>(sy) * a.w + sx) * a.c + c]);
                        }
                    out[(static_cast<size_t>(y) * o.w + x) * o.c + c] = Activate(best, op.activation);
                }
    } else if (op.op == "PAD") {
        const Dims a = DimsOf(inTensor(0)), o = DimsOf(outTensor);
        const std::vector<float>& pads = in(1);  // [4][2]: before, after per dimension
        // Flat indices 2, 4 and 6 are the amounts before height, width and channel. The amounts
        // after need no reading, as the output shape includes them and the elements there are
        // already zero.
        const int32_t top = static_cast<int32_t>(pads[2]), left = static_cast<int32_t>(pads[4]);
        const int32_t front = static_cast<int32_t>(pads[6]);
        for (int32_t y = 0; y < a.h; ++y)
            for (int32_t x = 0; x < a.w; ++x)
                for (int32_t c = 0; c < a.c; ++c)
                    out[(static_cast<size_t>(y + top) * o.w + x + left) * o.c + c + front] =
                        in(0)[(static_cast<size_t>(y) * a.w + x) * a.c + c];
    } else if (op.op == "MEAN") {
        const Dims a = DimsOf(inTensor(0));
        // The comparison is exact, order included: axes given as {2, 1} are refused too.
        if (in(1) != std::vector<float>{1, 2}) throw std::runtime_error("MEAN over other axes than height and width");
        for (int32_t c = 0; c < a.c; ++c) {
            // Summed in double so that a large map does not lose small terms to float rounding.
            double sum = 0;
            for (int32_t i = 0; i < a.h * a.w; ++i) sum += in(0)[static_cast<size_t>(i) * a.c + c];
            out[static_cast<size_t>(c)] = static_cast<float>(sum / (a.h * a.w));
        }
    } else if (op.op == "RESIZE_BILINEAR") {
        const Dims a = DimsOf(inTensor(0)), o = DimsOf(outTensor);
        auto source = [&](int32_t v, int32_t inSize, int32_t outSize, int32_t* lo, int32_t* hi) {
            // Aligned corners map the last output sample onto the last input one: from 4 to 8 the
            // scale is 3 / 7 instead of 4 / 8.
            const float scale = op.alignCorners && outSize > 1 ? static_cast<float>(inSize - 1) / (outSize - 1)
                                                               : static_cast<float>(inSize) / outSize;
            // From 4 to 8 with half-pixel centres, output 0 falls at -0.25 and output 7 at 3.25.
            // The limits below then make both neighbours the same edge sample, 0 or 3.
            const float s = op.halfPixelCenters ? (v + 0.5f) * scale - 0.5f : v * scale;
            *lo = std::max(static_cast<int32_t>(std::floor(s)), 0);
            *hi = std::min(static_cast<int32_t>(std::ceil(s)), inSize - 1);
            return s;
        };
        for (int32_t y = 0; y < o.h; ++y) {
            int32_t y0, y1;
            const float sy = source(y, a.h, o.h, &y0, &y1);
            for (int32_t x = 0; x < o.w; ++x) {
                int32_t x0, x1;
                const float sx = source(x, a.w, o.w, &x0, &x1);
                for (int32_t c = 0; c < a.c; ++c) {
                    auto at = [&](int32_t yy, int32_t xx) { return in(0)[(static_cast<size_t>(yy) * a.w + xx) * a.c + c]; };
                    // At an edge the fraction can be negative, such as -0.25, but both neighbours
                    // are then equal and the weights still sum to 1, so the edge value comes out.
                    const float fy = sy - y0, fx = sx - x0;
                    out[(static_cast<size_t>(y) * o.w + x) * o.c + c] =
                        at(y0, x0) * (1 - fy) * (1 - fx) + at(y1, x0) * fy * (1 - fx) + at(y0, x1) * (1 - fy) * fx +
                        at(y1, x1) * fy * fx;
                }
            }
        }
    } else if (op.op == "CONCATENATION") {
        // Along the last axis of same-shaped leading dimensions.
        const std::vector<int32_t>& shape = outTensor.shape;
        // A negative axis counts from the end: -1 in a four-dimensional shape is 3.
        const int32_t axis = op.axis < 0 ? static_cast<int32_t>(shape.size()) + op.axis : op.axis;
        int64_t outer = 1;
        for (int32_t d = 0; d < axis; ++d) outer *= shape[d];
        size_t at = 0;
        for (int64_t o = 0; o < outer; ++o)
            for (size_t i = 0; i < op.inputs.size(); ++i) {
                const std::vector<float>& v = in(static_cast<int>(i));
                // Each input gives one run per outer position. Joining 16 x 16 maps of 2 and 6
                // channels on the last axis gives 256 positions, with runs of 2 and 6 values taken
                // in turn.
                const size_t chunk = v.size() / static_cast<size_t>(outer);
                std::copy(v.begin() + static_cast<std::ptrdiff_t>(o * chunk),
                          v.begin() + static_cast<std::ptrdiff_t>((o + 1) * chunk), out.begin() + static_cast<std::ptrdiff_t>(at));
                at += chunk;
            }
    } else if (op.op == "Convolution2DTransposeBias") {
        // MediaPipe's op: options are padding (1 same, 2 valid), stride w, stride h;
        // out(iy*s - pad + ky, ix*s - pad + kx) += in(iy, ix) * W[oc, ky, kx, ic], then the bias.
        int32_t options[3];
        // The option bytes must hold at least three 32-bit integers. Copying them avoids any
        // demand on their alignment.
        std::memcpy(options, op.custom.data(), sizeof(options));
        const Dims a = DimsOf(inTensor(0)), o = DimsOf(outTensor);
        const std::vector<int32_t>& ks = inTensor(1).shape;
        const int32_t kh = ks[1], kw = ks[2];
        // The SAME rule with input and output exchanged: 16 rows in, 32 out, kernel 4 and stride 2
        // give (15 * 2 + 4 - 32) / 2 = 1.
        const int32_t padT = options[0] == 1 ? std::max((a.h - 1) * options[2] + kh - o.h, 0) / 2 : 0;
        const int32_t padL = options[0] == 1 ? std::max((a.w - 1) * options[1] + kw - o.w, 0) / 2 : 0;
        const std::vector<float>& w = in(1);
        // Each input pixel is spread over a kernel-sized window of the output. Windows overlap
        // when the kernel is larger than the stride, so contributions are added up, and those
        // falling outside the output are dropped.
        for (int32_t iy = 0; iy < a.h; ++iy)
            for (int32_t ix = 0; ix < a.w; ++ix)
                for (int32_t ky = 0; ky < kh; ++ky)
                    for (int32_t kx = 0; kx < kw; ++kx) {
                        const int32_t oy = iy * options[2] - padT + ky, ox = ix * options[1] - padL + kx;
                        if (oy < 0 || oy >= o.h || ox < 0 || ox >= o.w) continue;
                        for (int32_t oc = 0; oc < o.c; ++oc) {
                            float acc = 0.f;
                            for (int32_t ic = 0; ic < a.c; ++ic)
                                acc += in(0)[(static_cast<size_t>(iy) * a.w + ix) * a.c + ic] *
                                       w[((static_cast<size_t>(oc) * kh + ky) * kw + kx) * a.c + ic];
                            out[(static_cast<size_t>(oy) * o.w + ox) * o.c + oc] += acc;
                        }
                    }
        // Added once after the spreading; inside the loops it would count again for each
        // overlapping window.
        for (size_t i = 0; i < out.size(); ++i) out[i] += in(2)[i % static_cast<size_t>(o.c)];
    } else {
        throw std::runtime_error("the reference does not execute " + op.op);
    }
    values_[static_cast<size_t>(outIndex)] = std::move(out);
}
