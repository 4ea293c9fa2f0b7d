/*
 * Turns a TFLite graph into layer records and a half-float weight atlas, and holds both to a given
 * network table. ConvertNetwork drives the work: GraphMapper folds operators into layers, their
 * records are compared with the table, PackRegions assigns texel positions, and RegionWriter puts
 * the constants there. The mapper remembers which operators are folded and which tensors are layer
 * outputs, so it depends on visiting operators in graph order. Problems are thrown as exceptions,
 * which ConvertNetwork turns into a message and an empty result.
 */
#include "tools/model_converter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <stdexcept>

using namespace tflite_file;

namespace {


// Height, width and channels of a map; the batch dimension is checked to be 1 and dropped.
struct Shape {
    int32_t h = 0, w = 0, c = 0;
};

// A layer as found in the graph, its sources still named by graph tensors.
struct FoundLayer {
    // Starts as all zeros, so a field that a kind of layer does not set is compared with the table
    // as 0.
    LayerRecord rec{};
    int32_t inTensor = -1;
    int32_t resTensor = -1;   // -1: no residual
    int32_t scTensor = -1;    // -1: no input scale
    int32_t outTensor = -1;   // the graph tensor holding this layer's output
    int32_t anchor = -1;      // operator the layer was found at (for messages)
    int32_t order = -1;       // operator that produces outTensor
    int32_t w1 = -1, b1 = -1, w2 = -1, b2 = -1, alpha = -1;  // constant tensors
};

// Recognises layers by pattern. Each handler starts at a main operator, looks backward for input
// steps and forward for activation and residual, marks what it absorbs in consumed_ and registers
// the tensor it ends on. The model is held by reference and must outlive the mapper.
class GraphMapper {
public:
    explicit GraphMapper(const Model& model) : m_(model) {
        const size_t tensors = m_.tensors.size();
        producer_.assign(tensors, -1);
        users_.assign(tensors, {});
        consumed_.assign(m_.operators.size(), false);
        for (size_t i = 0; i < m_.operators.size(); ++i) {
            const Operator& op = m_.operators[i];
            for (int32_t t : op.outputs) producer_[t] = static_cast<int32_t>(i);
            // A negative index stands for an optional input that is absent. An operator reading
            // the same tensor twice is entered twice, so Single does not treat that tensor as
            // having one reader.
            for (int32_t t : op.inputs)
                if (t >= 0) users_[t].push_back(static_cast<int32_t>(i));
        }
        for (int32_t t : m_.outputs) graphOutputs_.insert(t);
        if (m_.inputs.size() != 1) throw std::runtime_error("the graph has " + std::to_string(m_.inputs.size()) + " inputs, expected 1");
        input_ = m_.inputs[0];
        // The graph input counts as a layer output, so the first layer passes the same source
        // checks as the others.
        layerOf_[input_] = kNetworkInput;
    }

    // The first pass claims operators for layers in graph order. The second makes sure that
    // nothing with an effect on a layer was left over, because an operator dropped in silence
    // would change what the network computes.
    std::vector<FoundLayer> Map() {
        for (size_t i = 0; i < m_.operators.size(); ++i) {
            // An earlier layer may have absorbed this operator already, such as the 1 x 1
            // convolution after a depthwise one.
            if (consumed_[i]) continue;
            const int32_t op = static_cast<int32_t>(i);
            const std::string& name = m_.operators[i].op;
            if (name == "DEPTHWISE_CONV_2D") Depthwise(op);
            else if (name == "CONV_2D") Conv(op);
            else if (name == "MEAN") Mean(op);
            else if (name == "ADD" && IsScaleAdd(op)) ScaleAdd(op);
            else if (name == "Convolution2DTransposeBias") Deconv(op);
        }
        for (size_t i = 0; i < m_.operators.size(); ++i) {
            const std::string& name = m_.operators[i].op;
            if (consumed_[i] || name == "DEQUANTIZE") continue;
            // The detector's output tail only rearranges layer outputs for the CPU.
            if ((name == "RESHAPE" || name == "CONCATENATION") && !FeedsLayer(m_.operators[i].outputs[0])) continue;
            throw std::runtime_error(Describe(static_cast<int32_t>(i)) + " does not map onto a layer");
        }
        // A layer is found at its main operator but may end several operators later. One found at
        // operator 5 that ends in an ADD at 9 belongs after one found at 7 that ends at 8. Table
        // rows are compared by position, so this order matters.
        std::stable_sort(found_.begin(), found_.end(),
                         [](const FoundLayer& a, const FoundLayer& b) { return a.order < b.order; });
        return found_;
    }

    std::string Describe(int32_t op) const {
        const Operator& o = m_.operators[static_cast<size_t>(op)];
        return "operator " + std::to_string(op) + " " + o.op + " (" + m_.tensors[o.outputs[0]].name + ")";
    }

    const Model& model() const { return m_; }

private:
    // Marked noreturn so that functions such as Constant and FusedActivation may end in it without
    // returning a value.
    [[noreturn]] void Fail(int32_t op, const std::string& why) const { throw std::runtime_error(Describe(op) + ": " + why); }

    const Operator& Op(int32_t op) const { return m_.operators[static_cast<size_t>(op)]; }

    Shape ShapeOf(int32_t t) const {
        const std::vector<int32_t>& s = m_.tensors[t].shape;
        if (s.size() != 4 || s[0] != 1) throw std::runtime_error("tensor " + m_.tensors[t].name + " is not a single NHWC map");
        return Shape{s[1], s[2], s[3]};
    }

    // The only operator reading t, -1 when t has several readers or is a graph output.
    int32_t Single(int32_t t) const {
        // Folding an operator makes its input tensor disappear from the result, so a tensor that
        // somebody else still needs must not be folded away.
        if (graphOutputs_.count(t) || users_[t].size() != 1) return -1;
        return users_[t][0];
    }

    // Accepts -1, so results of Single and producer_ can be passed in directly.
    bool Unconsumed(int32_t op) const { return op >= 0 && !consumed_[op]; }

    // Follows chains of RESHAPE and CONCATENATION. Reaching a folded operator, or one of another
    // kind, counts as feeding a layer, so Map excuses only chains that end without either.
    bool FeedsLayer(int32_t t) const {
        for (int32_t user : users_[t]) {
            if (consumed_[user]) return true;
            const std::string& name = Op(user).op;
            if (name != "RESHAPE" && name != "CONCATENATION") return true;
            if (FeedsLayer(Op(user).outputs[0])) return true;
        }
        return false;
    }

    // The stored constant behind t: t itself or the float16 tensor a DEQUANTIZE widens.
    int32_t Constant(int32_t t, int32_t op) const {
        // Answers the tensor that holds the stored values, not the widened copy. ConvertNetwork
        // later checks that each float16 constant was used, and that works only if layers refer to
        // the float16 tensor itself.
        if (t >= 0 && m_.tensors[t].constant) return t;
        const int32_t p = t >= 0 ? producer_[t] : -1;
        if (p >= 0 && Op(p).op == "DEQUANTIZE" && m_.tensors[Op(p).inputs[0]].constant) return Op(p).inputs[0];
        Fail(op, "input " + (t >= 0 ? m_.tensors[t].name : std::string("(none)")) + " is not a constant");
    }

    // Since operators are visited in graph order, the source must have been registered by the time
    // its reader is handled.
    int32_t LayerSource(int32_t t, int32_t op) const {
        if (!layerOf_.count(t)) Fail(op, "reads " + m_.tensors[t].name + ", which is no layer output");
        return t;
    }

    // Stores a copy, so the layer must be complete, with outTensor set, before this call.
    void Register(FoundLayer& layer) {
        layer.order = producer_[layer.outTensor];
        layerOf_[layer.outTensor] = static_cast<int32_t>(found_.size());
        found_.push_back(layer);
    }

    // kActivationNone here means that the operator is no known activation, which tells
    // FoldActivation to leave it alone.
    static int32_t ActivationCode(const std::string& name) {
        if (name == "RELU") return kActivationRelu;
        if (name == "PRELU") return kActivationPRelu;
        if (name == "HARD_SWISH") return kActivationHardSwish;
        if (name == "LOGISTIC") return kActivationSigmoid;
        return kActivationNone;
    }

    int32_t FusedActivation(int32_t op) const {
        switch (Op(op).activation) {
            case kActNone: return kActivationNone;
            case kActRelu: return kActivationRelu;
            default: Fail(op, "has a fused activation the kernels do not offer");
        }
    }

    // Folds the activation operator reading t, if any; answers the activated tensor.
    int32_t FoldActivation(FoundLayer& layer, int32_t t) {
        // An activation can be folded only if it is the sole reader; otherwise another operator
        // would lose the value before activation.
        const int32_t user = Single(t);
        if (user < 0 || consumed_[user]) return t;
        const int32_t code = ActivationCode(Op(user).op);
        if (code == kActivationNone) return t;
        // PReLU carries weights of its own. The atlas has room for one slope per channel, so 1 x 1
        // x C slopes pass, while separate slopes for each position are refused.
        if (code == kActivationPRelu) {
            layer.alpha = Constant(Op(user).inputs[1], user);
            const int32_t channels = ShapeOf(t).c;
            if (m_.tensors[layer.alpha].Elements() != channels) Fail(user, "has no slope per channel");
        }
        layer.rec.ActT = code;
        consumed_[user] = true;
        return Op(user).outputs[0];
    }

    // Follows a residual operand back to a layer output through an optional
    // channel PAD (zero channels appended) and an optional 2 x 2 max pool.
    bool ResolveResidual(int32_t t, int32_t* source, int32_t* pool, int32_t* channels, std::vector<int32_t>* ops) const {
        *pool = 0;
        *channels = -1;
        // Walks backward from the operand, so the PAD, which runs after the pool, is met first.
        // Nothing is marked as consumed here: the operators are only collected, and Tail marks
        // them once it accepts the residual.
        int32_t p = producer_[t];
        if (!layerOf_.count(t) && Unconsumed(p) && Op(p).op == "PAD" && Single(t) >= 0) {
            const Tensor& pads = m_.tensors[Constant(Op(p).inputs[1], p)];
            const int32_t inC = ShapeOf(Op(p).inputs[0]).c;
            // The pads are before and after pairs for batch, height, width and channels. Going
            // from 24 to 32 channels must read seven zeros and then 8; padding anywhere else is no
            // residual.
            const std::vector<float> want = {0, 0, 0, 0, 0, 0, 0, static_cast<float>(ShapeOf(t).c - inC)};
            if (pads.values != want) return false;
            ops->push_back(p);
            // The channel count from before the padding is kept, 24 in that example, since the
            // added channels hold only zeros.
            t = Op(p).inputs[0];
            *channels = inC;
            p = producer_[t];
        }
        if (!layerOf_.count(t) && Unconsumed(p) && Op(p).op == "MAX_POOL_2D" && Single(t) >= 0) {
            const Operator& pool2 = Op(p);
            // Odd sizes are refused so that halving the source is exact.
            const Shape in = ShapeOf(pool2.inputs[0]);
            if (pool2.filterW != 2 || pool2.filterH != 2 || pool2.strideW != 2 || pool2.strideH != 2 ||
                pool2.activation != kActNone || in.h % 2 || in.w % 2)
                return false;
            ops->push_back(p);
            t = pool2.inputs[0];
            *pool = 1;
        }
        // After the optional steps the walk has to stand on a layer output; anything else is not a
        // residual this format can name.
        if (!layerOf_.count(t)) return false;
        *source = t;
        if (*channels < 0) *channels = ShapeOf(t).c;
        return true;
    }

    // After a layer's main operator: activation, residual ADD, activation.
    void Tail(FoundLayer& layer, int32_t t, bool allowResidual) {
        // An activation fused into the main operator already fills the one activation field, so no
        // further one is folded here.
        if (layer.rec.ActT == kActivationNone) t = FoldActivation(layer, t);
        const bool activated = layer.rec.ActT != kActivationNone;
        const int32_t user = Single(t);
        if (allowResidual && Unconsumed(user) && Op(user).op == "ADD") {
            const Operator& add = Op(user);
            const int32_t other = add.inputs[0] == t ? add.inputs[1] : add.inputs[0];
            int32_t source = -1, pool = 0, channels = 0;
            std::vector<int32_t> ops;
            // If the other operand is not a layer output yet, the ADD stays unclaimed and this
            // layer ends before it. When the branch of that operand is handled later, its layer
            // can take the ADD, with this layer as the residual.
            if (other != t && ResolveResidual(other, &source, &pool, &channels, &ops)) {
                const Shape out = ShapeOf(add.outputs[0]);
                const Shape res = ShapeOf(source);
                if ((pool ? res.h / 2 : res.h) != out.h || (pool ? res.w / 2 : res.w) != out.w)
                    Fail(user, "adds a residual of another size");
                for (int32_t o : ops) consumed_[o] = true;
                consumed_[user] = true;
                layer.resTensor = source;
                layer.rec.pool = pool;
                layer.rec.ResC = channels;
                // Post records the side of the activation: 1 when it comes before the residual is
                // added, 0 when it does not.
                layer.rec.Post = activated ? 1 : 0;
                t = add.outputs[0];
                const int32_t addAct = FusedActivation(user);
                // A record has a single activation field for the main path, so activations before
                // and after the addition cannot both be expressed.
                if (addAct != kActivationNone) {
                    if (activated) Fail(user, "has an activation on both sides of the residual");
                    layer.rec.ActT = addAct;
                } else if (!activated) {
                    t = FoldActivation(layer, t);
                }
            }
        }
        layer.outTensor = t;
    }

    // Zero padding above and left of the input for TFLite's SAME and VALID rules;
    // checks the output size the graph states.
    void Padding(FoundLayer& layer, int32_t op, Shape in, Shape out, int32_t k, int32_t stride) const {
        int32_t expectH, expectW;
        // For SAME, an input of 128 with K 5 and stride 2 gives 64 outputs and needs 63 * 2 + 5 -
        // 128 = 3 rows of padding, of which 1 goes above. The odd row falls below or to the right,
        // where no field records it. With K 3 the total is 1 and padT is 0.
        if (Op(op).padding == kSame) {
            expectH = (in.h + stride - 1) / stride;
            expectW = (in.w + stride - 1) / stride;
            layer.rec.padT = std::max((expectH - 1) * stride + k - in.h, 0) / 2;
            layer.rec.padL = std::max((expectW - 1) * stride + k - in.w, 0) / 2;
        } else {
            expectH = (in.h - k) / stride + 1;
            expectW = (in.w - k) / stride + 1;
            layer.rec.padT = layer.rec.padL = 0;
        }
        // Guards against a padding or stride that was read wrongly, which would otherwise shift
        // the map without any message.
        if (expectH != out.h || expectW != out.w) Fail(op, "output size does not follow from its padding and stride");
    }

    // A layer record holds one stride and no dilation, so neither case could be stored.
    void CommonConvChecks(int32_t op) const {
        const Operator& o = Op(op);
        if (o.strideW != o.strideH) Fail(op, "has different strides across and down");
        if (o.dilationW != 1 || o.dilationH != 1) Fail(op, "is dilated");
    }

    bool IsPointwise(int32_t op) const {
        if (op < 0 || Op(op).op != "CONV_2D") return false;
        const std::vector<int32_t>& k = m_.tensors[Op(op).inputs[1]].shape;
        return k.size() == 4 && k[1] == 1 && k[2] == 1 && Op(op).strideW == 1 && Op(op).strideH == 1;
    }

    // Starts as a plain depthwise layer and becomes a separable one when a 1 x 1 convolution
    // follows directly. Both kernels are then kept in one layer, w1 and b1 for the depthwise step,
    // w2 and b2 for the pointwise one.
    void Depthwise(int32_t op) {
        const Operator& dw = Op(op);
        CommonConvChecks(op);
        if (dw.depthMultiplier != 1) Fail(op, "has a depth multiplier");
        FoundLayer layer;
        layer.anchor = op;
        const int32_t x = LayerSource(dw.inputs[0], op);
        const Shape in = ShapeOf(x), out = ShapeOf(dw.outputs[0]);
        layer.w1 = Constant(dw.inputs[1], op);
        layer.b1 = Constant(dw.inputs[2], op);
        const std::vector<int32_t>& k = m_.tensors[layer.w1].shape;
        if (k.size() != 4 || k[0] != 1 || k[1] != k[2] || k[3] != in.c) Fail(op, "kernel is not 1 x K x K x C");
        layer.rec.K = k[1];
        layer.rec.stride = dw.strideW;
        Padding(layer, op, in, out, k[1], dw.strideW);
        layer.rec.Cin = layer.rec.Cout = in.c;
        layer.rec.OutH = out.h;
        layer.rec.OutW = out.w;
        layer.rec.ActT = FusedActivation(op);
        layer.inTensor = x;
        consumed_[op] = true;
        int32_t t = dw.outputs[0];
        const int32_t pw = Single(t);
        // An activation between the two steps has no field in the record, so in that case the
        // pointwise convolution is left to become a layer of its own.
        if (layer.rec.ActT == kActivationNone && Unconsumed(pw) && IsPointwise(pw) && Op(pw).padding == kValid) {
            layer.rec.type = kSeparableLayer;
            layer.w2 = Constant(Op(pw).inputs[1], pw);
            layer.b2 = Constant(Op(pw).inputs[2], pw);
            // Until here Cout equals Cin; the pointwise step may change the channel count, and it
            // also supplies the activation.
            layer.rec.Cout = ShapeOf(Op(pw).outputs[0]).c;
            layer.rec.ActT = FusedActivation(pw);
            consumed_[pw] = true;
            t = Op(pw).outputs[0];
        } else {
            layer.rec.type = kDepthwiseLayer;
        }
        Tail(layer, t, true);
        Register(layer);
    }

    // Looks backward from the convolution for an optional 2x upsampling and, before that, an
    // optional scale per channel. The layer's input is whatever remains, and this has to be a
    // layer output.
    void Conv(int32_t op) {
        const Operator& conv = Op(op);
        CommonConvChecks(op);
        FoundLayer layer;
        layer.anchor = op;
        int32_t x = conv.inputs[0];
        int32_t p = producer_[x];
        if (p >= 0 && Op(p).op == "MEAN") Fail(op, "reads a global mean but is no pooled dense step");
        // The operator expected to be the sole reader of x. It moves back together with x, so
        // after a folded resize the MUL has to feed the resize and not the convolution.
        int32_t reader = op;
        if (!layerOf_.count(x) && Unconsumed(p) && Op(p).op == "RESIZE_BILINEAR" && Single(x) == reader) {
            const Shape from = ShapeOf(Op(p).inputs[0]), to = ShapeOf(x);
            if (!Op(p).halfPixelCenters || Op(p).alignCorners) Fail(p, "is not a half-pixel-centre resize");
            // The record has only a flag for upsampling and no factor, hence exactly twice the
            // size in both directions.
            if (to.h != 2 * from.h || to.w != 2 * from.w) Fail(p, "is not an exact 2x upsampling");
            consumed_[p] = true;
            layer.rec.Up = 1;
            reader = p;
            x = Op(p).inputs[0];
            p = producer_[x];
        }
        if (!layerOf_.count(x) && Unconsumed(p) && Op(p).op == "MUL" && Single(x) == reader) {
            int32_t map = -1, scale = -1;
            if (!SplitScale(p, &map, &scale)) Fail(p, "is not a per-channel scale of a layer output");
            consumed_[p] = true;
            layer.scTensor = scale;
            x = map;
        }
        layer.inTensor = LayerSource(x, op);
        Shape in = ShapeOf(x);
        // Padding and stride apply to the upsampled map: a 16 x 16 source is treated as 32 x 32
        // from here on.
        if (layer.rec.Up) {
            in.h *= 2;
            in.w *= 2;
        }
        const Shape out = ShapeOf(conv.outputs[0]);
        layer.w1 = Constant(conv.inputs[1], op);
        layer.b1 = Constant(conv.inputs[2], op);
        const std::vector<int32_t>& k = m_.tensors[layer.w1].shape;
        // TFLite orders convolution kernels by output, row, column and input, which is also the
        // order RegionWriter reads them in.
        if (k.size() != 4 || k[1] != k[2] || k[3] != in.c || k[0] != out.c) Fail(op, "kernel is not Cout x K x K x Cin");
        layer.rec.type = kConvLayer;
        layer.rec.K = k[1];
        layer.rec.stride = conv.strideW;
        Padding(layer, op, in, out, k[1], conv.strideW);
        layer.rec.Cin = in.c;
        layer.rec.Cout = out.c;
        layer.rec.OutH = out.h;
        layer.rec.OutW = out.w;
        layer.rec.ActT = FusedActivation(op);
        consumed_[op] = true;
        Tail(layer, conv.outputs[0], true);
        Register(layer);
    }

    // MUL of a layer output by a 1 x 1 layer output (one factor per channel).
    bool SplitScale(int32_t mul, int32_t* map, int32_t* scale) const {
        const Operator& o = Op(mul);
        if (o.activation != kActNone) return false;
        // The factors may come in either order, so both assignments are tried.
        for (int i = 0; i < 2; ++i) {
            const int32_t a = o.inputs[i], s = o.inputs[1 - i];
            if (!layerOf_.count(a) || !layerOf_.count(s)) continue;
            const Shape sa = ShapeOf(a), ss = ShapeOf(s);
            // The map has to be larger than 1 x 1; otherwise two 1 x 1 operands would fit both
            // roles and it would be unclear which is the scale.
            if (ss.h == 1 && ss.w == 1 && ss.c == sa.c && (sa.h > 1 || sa.w > 1)) {
                *map = a;
                *scale = s;
                return true;
            }
        }
        return false;
    }

    // Only looks and marks nothing, so Map can ask before it decides. An ADD already taken as the
    // residual of a layer never gets here.
    bool IsScaleAdd(int32_t add) const {
        for (int i = 0; i < 2; ++i) {
            const int32_t p = producer_[Op(add).inputs[i]];
            int32_t map, scale;
            if (Unconsumed(p) && Op(p).op == "MUL" && Single(Op(add).inputs[i]) == add && SplitScale(p, &map, &scale))
                return true;
        }
        return false;
    }

    // Builds the layer map * scale + residual. It has no constants, only three sources.
    void ScaleAdd(int32_t op) {
        const Operator& add = Op(op);
        FoundLayer layer;
        layer.anchor = op;
        int32_t scaled = 0;
        int32_t mul = producer_[add.inputs[0]];
        int32_t map = -1, scale = -1;
        // Map calls this only after IsScaleAdd succeeded. If input 0 is not the scaled operand
        // then input 1 is, so the second split needs no check of its own.
        if (!(Unconsumed(mul) && Op(mul).op == "MUL" && SplitScale(mul, &map, &scale))) {
            scaled = 1;
            mul = producer_[add.inputs[1]];
            SplitScale(mul, &map, &scale);
        }
        const int32_t residual = add.inputs[1 - scaled];
        if (!layerOf_.count(residual)) Fail(op, "adds " + m_.tensors[residual].name + ", which is no layer output");
        const Shape out = ShapeOf(add.outputs[0]);
        if (ShapeOf(residual).h != out.h || ShapeOf(residual).w != out.w) Fail(op, "adds a map of another size");
        consumed_[mul] = true;
        consumed_[op] = true;
        layer.rec.type = kScaleAddLayer;
        layer.inTensor = map;
        layer.scTensor = scale;
        layer.resTensor = residual;
        layer.rec.ResC = ShapeOf(residual).c;
        layer.rec.K = layer.rec.stride = 1;
        layer.rec.Cin = layer.rec.Cout = out.c;
        layer.rec.OutH = out.h;
        layer.rec.OutW = out.w;
        layer.rec.ActT = FusedActivation(op);
        // The residual field is already taken by the ADD itself, so a further ADD must not be
        // folded.
        Tail(layer, add.outputs[0], false);
        Register(layer);
    }

    // A global mean becomes a row sum (of one map, or of two maps added) and a
    // pooled dense layer of one or two 1 x 1 steps.
    void Mean(int32_t op) {
        const Operator& mean = Op(op);
        const Tensor& axes = m_.tensors[Constant(mean.inputs[1], op)];
        // In batch, height, width, channel order, axes 1 and 2 leave one value per channel.
        if (axes.values != std::vector<float>{1, 2}) Fail(op, "does not average over height and width");
        int32_t x = mean.inputs[0];
        FoundLayer sum;
        sum.anchor = op;
        const int32_t p = producer_[x];
        if (layerOf_.count(x)) {
            sum.inTensor = x;
        } else if (Unconsumed(p) && Op(p).op == "ADD" && Single(x) == op && Op(p).activation == kActNone &&
                   layerOf_.count(Op(p).inputs[0]) && layerOf_.count(Op(p).inputs[1])) {
            // The second map travels in the residual field. Shapes must be equal in all three
            // dimensions, as this path allows neither pooling nor missing channels.
            sum.inTensor = Op(p).inputs[0];
            sum.resTensor = Op(p).inputs[1];
            const Shape a = ShapeOf(sum.inTensor), b = ShapeOf(sum.resTensor);
            if (a.h != b.h || a.w != b.w || a.c != b.c) Fail(p, "adds maps of different shapes");
            sum.rec.ResC = b.c;
            consumed_[p] = true;
        } else {
            Fail(op, "averages " + m_.tensors[x].name + ", which is neither a layer output nor a sum of two");
        }
        const Shape in = ShapeOf(sum.inTensor);
        sum.rec.type = kRowSumLayer;
        // The kernel width is the whole row: a 16 x 12 map of 64 channels becomes 16 x 1 with 64
        // channels, and the dense layer receives that column.
        sum.rec.K = in.w;
        sum.rec.stride = 1;
        sum.rec.Cin = sum.rec.Cout = in.c;
        sum.rec.OutH = in.h;
        sum.rec.OutW = 1;
        // The mean's tensor names the row sums from here on. Registering it first lets the dense
        // layer below find it as its source.
        sum.outTensor = mean.outputs[0];
        consumed_[op] = true;
        Register(sum);

        FoundLayer dense;
        dense.rec.type = kPooledDenseLayer;
        dense.inTensor = mean.outputs[0];
        const int32_t first = Single(mean.outputs[0]);
        // The row sums alone are not the mean, so without a dense step after them the layer pair
        // would be incomplete.
        if (!Unconsumed(first) || !IsPointwise(first)) Fail(op, "is not followed by a 1 x 1 dense step");
        dense.anchor = first;
        dense.w1 = Constant(Op(first).inputs[1], first);
        dense.b1 = Constant(Op(first).inputs[2], first);
        dense.rec.ActT = FusedActivation(first);
        consumed_[first] = true;
        int32_t t = Op(first).outputs[0];
        if (dense.rec.ActT == kActivationNone) t = FoldActivation(dense, t);
        // RegionWriter has no place for slopes in a pooled dense layer.
        if (dense.rec.ActT == kActivationPRelu) Fail(first, "uses PReLU in a pooled dense step");
        const int32_t second = Single(t);
        if (Unconsumed(second) && IsPointwise(second)) {
            // Mid doubles as the mark of a two-step layer: it stays 0 when there is one step, and
            // RegionWriter chooses the layout by it.
            dense.rec.Mid = ShapeOf(t).c;
            dense.w2 = Constant(Op(second).inputs[1], second);
            dense.b2 = Constant(Op(second).inputs[2], second);
            consumed_[second] = true;
            t = Op(second).outputs[0];
            // A scratch layer: FoldActivation writes to ActT, which in dense already holds the
            // activation of the first step. Only the code found is copied over, into Act2T.
            FoundLayer second2;
            t = FoldActivation(second2, t);
            if (second2.rec.ActT == kActivationPRelu) Fail(second, "uses PReLU in a pooled dense step");
            dense.rec.Act2T = second2.rec.ActT != kActivationNone ? second2.rec.ActT : FusedActivation(second);
        }
        dense.rec.K = dense.rec.stride = 1;
        dense.rec.Cin = in.c;
        dense.rec.Cout = ShapeOf(t).c;
        dense.rec.OutH = dense.rec.OutW = 1;
        dense.outTensor = t;
        Register(dense);
    }

    // MediaPipe's transposed convolution with bias; its options are the raw
    // padding, stride_width and stride_height integers.
    void Deconv(int32_t op) {
        const Operator& d = Op(op);
        // Three 32-bit integers take 12 bytes. They are copied out, as a byte buffer need not be
        // aligned for integers.
        if (d.custom.size() < 12) Fail(op, "has no stride options");
        int32_t options[3];
        std::memcpy(options, d.custom.data(), sizeof(options));
        if (options[1] != 2 || options[2] != 2) Fail(op, "does not have stride 2");
        FoundLayer layer;
        layer.anchor = op;
        layer.inTensor = LayerSource(d.inputs[0], op);
        const Shape in = ShapeOf(layer.inTensor), out = ShapeOf(d.outputs[0]);
        layer.w1 = Constant(d.inputs[1], op);
        layer.b1 = Constant(d.inputs[2], op);
        const std::vector<int32_t>& k = m_.tensors[layer.w1].shape;
        if (k.size() != 4 || k[0] != 1 || k[1] != 2 || k[2] != 2 || k[3] != in.c) Fail(op, "kernel is not 1 x 2 x 2 x Cin");
        // Kernel 2 with stride 2 means the output blocks do not overlap, so each output pixel
        // depends on exactly one input position.
        if (out.h != 2 * in.h || out.w != 2 * in.w || out.c != 1) Fail(op, "is not a 2x map of one channel");
        layer.rec.type = kTransposedLayer;
        layer.rec.K = layer.rec.stride = 2;
        layer.rec.Cin = in.c;
        layer.rec.Cout = 1;
        layer.rec.OutH = out.h;
        layer.rec.OutW = out.w;
        consumed_[op] = true;
        Tail(layer, d.outputs[0], false);
        Register(layer);
    }

    const Model& m_;
    // Operator that writes each tensor; -1 for tensors no operator writes, such as constants and
    // the graph input.
    std::vector<int32_t> producer_;
    std::vector<std::vector<int32_t>> users_;
    // Operators already part of a layer. None may be folded twice, and Map checks the ones left
    // over.
    std::vector<bool> consumed_;
    std::set<int32_t> graphOutputs_;
    // Tensors that are layer outputs. The stored positions are in order of discovery and go stale
    // when Map sorts, so the code tests only whether a key exists.
    std::map<int32_t, int32_t> layerOf_;
    std::vector<FoundLayer> found_;
    int32_t input_ = -1;
};

// Texels needed for a number of channels at four per texel: 24 gives 6, 25 gives 7.
int32_t Slices(int32_t channels) { return (channels + 3) / 4; }

// Writes the layer's constants into the texel array in the region layouts.
class RegionWriter {
public:
    // Keeps references to the model and the texel array, so both must outlive the writer, and the
    // array must already have its full size.
    RegionWriter(const Model& model, std::vector<float>* texels) : m_(model), texels_(*texels) {}

    // Constants come from f but positions come from r, the packed copy of the record; the record
    // inside f has no positions.
    void Write(const FoundLayer& f, const LayerRecord& r) {
        const int32_t sin = Slices(r.Cin), sout = Slices(r.Cout), k = r.K;
        switch (r.type) {
            case kConvLayer: {
                // One texel holds the weights of four outputs for one input. With K 3 and Cin 8,
                // output 5, row 1, column 2, input 3 goes to texel ((1 * 3 + 1) * 3 + 2) * 8 + 3 =
                // 115, lane 1, and is read from index 403. Inputs are rounded up to a multiple of
                // four, so with Cin 6 two texels of each group stay zero.
                const std::vector<float>& w = Values(f.w1, static_cast<int64_t>(r.Cout) * k * k * r.Cin);
                for (int32_t o = 0; o < r.Cout; ++o)
                    for (int32_t ty = 0; ty < k; ++ty)
                        for (int32_t tx = 0; tx < k; ++tx)
                            for (int32_t i = 0; i < r.Cin; ++i)
                                Set(r.Base + ((o / 4 * k + ty) * k + tx) * sin * 4 + i, o % 4,
                                    w[((static_cast<size_t>(o) * k + ty) * k + tx) * r.Cin + i]);
                Vector(f.b1, r.Bias, r.Cout);
                break;
            }
            case kSeparableLayer:
                Depthwise(f.w1, f.b1, r);
                Dense(f.w2, r.Base2, r.Cin, r.Cout);
                Vector(f.b2, r.Bias2, r.Cout);
                break;
            case kDepthwiseLayer:
                Depthwise(f.w1, f.b1, r);
                break;
            case kPooledDenseLayer:
                if (r.Mid > 0) {
                    Dense(f.w1, r.Base, r.Cin, r.Mid);
                    Vector(f.b1, r.Bias, r.Mid);
                    Dense(f.w2, r.Base2, r.Mid, r.Cout);
                    Vector(f.b2, r.Bias2, r.Cout);
                } else {
                    Dense(f.w1, r.Base, r.Cin, r.Cout);
                    Vector(f.b1, r.Bias, r.Cout);
                }
                break;
            case kTransposedLayer: {
                // There is a single output channel, so only lane 0 is filled and the other three
                // lanes stay zero.
                const std::vector<float>& w = Values(f.w1, 4 * static_cast<int64_t>(r.Cin));
                for (int32_t py = 0; py < 2; ++py)
                    for (int32_t px = 0; px < 2; ++px)
                        for (int32_t i = 0; i < r.Cin; ++i)
                            Set(r.Base + (py * 2 + px) * sin * 4 + i, 0, w[(static_cast<size_t>(py) * 2 + px) * r.Cin + i]);
                Vector(f.b1, r.Bias, 1);
                break;
            }
            // Row sums and scaled additions have no constants to store.
            default:
                break;
        }
        // Relies on the numeric order of the layer types: slopes are written only for kinds up to
        // kDepthwiseLayer.
        if (r.ActT == kActivationPRelu && r.type <= kDepthwiseLayer) Vector(f.alpha, r.Alpha, r.Cout);
        (void)sout;
    }

    // Tensors whose values have been written; ConvertNetwork reads this afterwards to find weights
    // that no layer took.
    std::set<int32_t> used;
    int64_t values = 0;

private:
    // Each constant passes through here once. A missing one, a wrong size or a second use throws,
    // so a wrongly matched layer fails loudly instead of writing wrong weights. The values
    // returned still belong to the model.
    const std::vector<float>& Values(int32_t tensor, int64_t count) {
        if (tensor < 0) throw std::runtime_error("a layer is missing a constant");
        const Tensor& t = m_.tensors[tensor];
        if (t.Elements() != count)
            throw std::runtime_error("constant " + t.name + " has " + std::to_string(t.Elements()) + " values, expected " +
                                     std::to_string(count));
        if (!used.insert(tensor).second) throw std::runtime_error("constant " + t.name + " is used twice");
        values += count;
        return t.values;
    }

    void Set(int32_t texel, int32_t lane, float value) { texels_[static_cast<size_t>(texel) * 4 + lane] = value; }

    // Channel c of a per-channel vector goes to lane c % 4 of texel base + c / 4.
    void Vector(int32_t tensor, int32_t base, int32_t channels) {
        // Channel 6, for example, lands in lane 2 of texel base + 1.
        const std::vector<float>& v = Values(tensor, channels);
        for (int32_t c = 0; c < channels; ++c) Set(base + c / 4, c % 4, v[static_cast<size_t>(c)]);
    }

    // Weights [outputs][inputs] as 4 x 4 blocks: texel base + (os * Sin + is) * 4 + j.
    void Dense(int32_t tensor, int32_t base, int32_t inputs, int32_t outputs) {
        const std::vector<float>& w = Values(tensor, static_cast<int64_t>(inputs) * outputs);
        const int32_t sin = Slices(inputs);
        // With 16 inputs, output 6 and input 9 go to texel base + (1 * 4 + 2) * 4 + 1 = base + 25,
        // lane 2, and are read from index 105.
        for (int32_t o = 0; o < outputs; ++o)
            for (int32_t i = 0; i < inputs; ++i)
                Set(base + (o / 4 * sin + i / 4) * 4 + i % 4, o % 4, w[static_cast<size_t>(o) * inputs + i]);
    }

    void Depthwise(int32_t kernel, int32_t bias, const LayerRecord& r) {
        const int32_t k = r.K;
        // Each group of four channels gets its own block of K * K texels. With K 3 and 8 channels,
        // channel 5 at row 1, column 2 goes to texel 9 + 3 + 2 = 14 of the region, lane 1, from
        // index 45.
        const std::vector<float>& w = Values(kernel, static_cast<int64_t>(k) * k * r.Cin);
        for (int32_t ty = 0; ty < k; ++ty)
            for (int32_t tx = 0; tx < k; ++tx)
                for (int32_t c = 0; c < r.Cin; ++c)
                    Set(r.Base + c / 4 * k * k + ty * k + tx, c % 4, w[(static_cast<size_t>(ty) * k + tx) * r.Cin + c]);
        Vector(bias, r.Bias, r.Cin);
    }

    const Model& m_;
    std::vector<float>& texels_;
};

std::string RowName(const NetworkTable& table, size_t row, const GraphMapper& graph, const FoundLayer& f) {
    return table.name + " row " + std::to_string(row) + " (" + graph.Describe(f.anchor) + ")";
}

}  // namespace

// Narrows to half precision, rounding to nearest and ties to even. The sign is set aside first, so
// each case below works on the magnitude alone.
uint16_t FloatToHalf(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    const uint16_t sign = static_cast<uint16_t>((bits >> 16) & 0x8000u);
    const uint32_t magnitude = bits & 0x7fffffffu;
    // Infinity keeps an empty mantissa, while a NaN gets a mantissa bit so that it does not turn
    // into infinity.
    if (magnitude >= 0x7f800000u) return sign | 0x7c00u | (magnitude > 0x7f800000u ? 0x200u : 0u);
    // The limit is 65520, halfway between 65504 and 65536; from there on the result is infinity.
    if (magnitude >= 0x477ff000u) return sign | 0x7c00u;  // rounds beyond the largest half
    if (magnitude < 0x38800000u) {                        // below the smallest normal half
        // Small halves count in steps of 2^-24, so scaling by 2^24 gives the bits directly: 2^-24
        // becomes 1, and 2^-25 is a tie that goes to 0. Rounding up to 1024 is still right, as
        // 0x400 is the smallest normal half.
        float m;
        std::memcpy(&m, &magnitude, 4);
        return sign | static_cast<uint16_t>(std::nearbyint(m * 16777216.0f));
    }
    // Subtracting 112 from the exponent moves it from bias 127 to bias 15: 1.0 is 0x3f800000,
    // becomes 0x07800000 and ends as 0x3c00. The added value carries past a tie only when the
    // lowest kept bit is odd, and a carry out of the mantissa correctly raises the exponent.
    const uint32_t rebased = magnitude - 0x38000000u;
    return sign | static_cast<uint16_t>((rebased + 0x0fffu + ((rebased >> 13) & 1u)) >> 13);
}

bool ConvertNetwork(const Model& model, const NetworkTable& table, ConvertedNetwork* out, std::string* error) {
    *out = ConvertedNetwork();
    try {
        GraphMapper graph(model);
        // Has to follow the construction of the mapper, which makes sure that there is exactly one
        // input.
        const int32_t input = model.inputs[0];
        const std::vector<int32_t>& inShape = model.tensors[input].shape;
        if (inShape.size() != 4 || inShape[1] != table.inputHeight || inShape[2] != table.inputWidth || inShape[3] != 3)
            throw std::runtime_error(table.name + ": the graph input is not " + std::to_string(table.inputWidth) + " x " +
                                     std::to_string(table.inputHeight) + " RGB");
        std::vector<FoundLayer> found = graph.Map();
        // The loop below indexes the table by layer number, so the counts have to agree first.
        if (found.size() != table.rows.size())
            throw std::runtime_error(table.name + ": the graph maps onto " + std::to_string(found.size()) +
                                     " layers, the table has " + std::to_string(table.rows.size()));

        // Sources by layer index, then every field against the table.
        std::map<int32_t, int32_t> index{{input, kNetworkInput}};
        // Numbers the layers afresh after the sort, since a record names its sources by row.
        for (size_t i = 0; i < found.size(); ++i) index[found[i].outTensor] = static_cast<int32_t>(i);
        std::string mismatches;
        for (size_t i = 0; i < found.size(); ++i) {
            FoundLayer& f = found[i];
            f.rec.in = index.at(f.inTensor);
            f.rec.res = f.resTensor >= 0 ? index.at(f.resTensor) : kNoResidual;
            // Stored as index + 1 so that 0 can mean no scale: a scale from layer 0 is stored as
            // 1.
            f.rec.Sc = f.scTensor >= 0 ? index.at(f.scTensor) + 1 : 0;
            // Treats a record as 25 integers in order of declaration. A field added to LayerRecord
            // changes this count and possibly the range skipped below.
            int32_t got[25], want[25];
            std::memcpy(got, &f.rec, sizeof(got));
            std::memcpy(want, &table.rows[i], sizeof(want));
            for (int field = 0; field < 25; ++field) {
                if (field >= 14 && field <= 18) continue;  // texel indices follow from packing
                if (got[field] != want[field])
                    mismatches += RowName(table, i, graph, f) + ": " + LayerFieldName(field) + " is " +
                                  std::to_string(got[field]) + " in the graph, " + std::to_string(want[field]) +
                                  " in the table\n";
            }
        }
        // Thrown after the loop, so one run reports all differing fields rather than just the
        // first.
        if (!mismatches.empty()) throw std::runtime_error(mismatches);

        std::vector<LayerRecord> rows;
        for (const FoundLayer& f : found) rows.push_back(f.rec);
        // Fills in the texel positions in rows and answers the total, so it must run before the
        // array is sized and written.
        out->texels = PackRegions(&rows);
        // A row holds 1024 texels and a started row counts in full: 1025 texels take 2 rows. The
        // rest of the last row stays zero.
        out->atlasRows = (out->texels + 1023) / 1024;
        std::vector<float> texels(static_cast<size_t>(out->atlasRows) * 1024 * 4, 0.f);
        RegionWriter writer(model, &texels);
        for (size_t i = 0; i < found.size(); ++i) writer.Write(found[i], rows[i]);

        // Every stored value must land in the atlas: an unused constant means
        // a part of the graph the table does not cover.
        for (size_t t = 0; t < model.tensors.size(); ++t) {
            const Tensor& tensor = model.tensors[t];
            // Only float16 constants are weights here; others, such as axes and paddings, were
            // used up while mapping.
            if (tensor.type == kFloat16 && tensor.constant && !writer.used.count(static_cast<int32_t>(t)))
                throw std::runtime_error(table.name + ": stored constant " + tensor.name + " is not used by any layer");
        }

        out->blob.resize(texels.size() * 2);
        for (size_t i = 0; i < texels.size(); ++i) {
            const uint16_t h = FloatToHalf(texels[i]);
            // The low byte goes first whatever the machine, so 1.0, or 0x3c00, is stored as 00 3c.
            out->blob[2 * i] = static_cast<uint8_t>(h & 0xff);
            out->blob[2 * i + 1] = static_cast<uint8_t>(h >> 8);
        }
        out->layers = rows;
        for (const FoundLayer& f : found) out->outputTensors.push_back(model.tensors[f.outTensor].name);
    } catch (const std::exception& e) {
        *error = e.what();
        *out = ConvertedNetwork();
        // The output was emptied again, so a caller never sees a partly converted network.
        return false;
    }
    return true;
}
