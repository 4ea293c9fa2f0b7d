// Small synthetic networks for the engine tests: a layer table and a weight
// blob packed from per-channel parameters, plus a plain CPU forward pass that
// computes every layer channel by channel from those same parameters.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "net/layer_record.h"

// Rebiases the exponent from 127 to 15 and keeps the top ten mantissa bits, so 1.0 becomes 0x3c00.
// Magnitudes below 2^-14 turn into signed zero instead of subnormals. Rounding up may carry out of
// the mantissa into the exponent, which gives the next half value as it should. The final clamp
// holds overflow, infinity and NaN at 0x7bff, that is 65504 with the sign kept.
inline uint16_t FloatToHalf(float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    const uint32_t sign = (bits >> 16) & 0x8000u;
    const int exponent = static_cast<int>((bits >> 23) & 0xff) - 127 + 15;
    uint32_t mantissa = bits & 0x7fffffu;
    if (exponent <= 0) return static_cast<uint16_t>(sign);  // tiny values flush to zero
    uint32_t half = (static_cast<uint32_t>(exponent) << 10) | (mantissa >> 13);
    const uint32_t rest = mantissa & 0x1fffu;
    if (rest > 0x1000u || (rest == 0x1000u && (half & 1u))) half += 1;  // nearest, ties to even
    return static_cast<uint16_t>(sign | std::min(half, 0x7bffu));
}

// Mirrors FloatToHalf: a zero exponent reads as zero whatever the mantissa holds, since subnormals
// are flushed there. Exponent 31 gets no infinity or NaN handling; FloatToHalf clamps below it, so
// its results do not reach that case.
inline float HalfToFloat(uint16_t half) {
    const uint32_t exponent = (half >> 10) & 0x1f;
    const float magnitude = exponent == 0 ? 0.f : std::ldexp(1.f + (half & 0x3ff) / 1024.f, static_cast<int>(exponent) - 15);
    return (half & 0x8000u) ? -magnitude : magnitude;
}

// Four channels share one RGBA texel, so counts round up: 5 channels take 2 slices, 0 channels
// take none.
inline int SlicesOf(int channels) { return (channels + 3) / 4; }

// Activations of one layer: channel c of (x, y) of item b.
struct Tensor {
    // Channels vary fastest, then x, y and the item. With w=4, h=2 and c=3, at(1, 2, 1, 1) is
    // element ((1*2+1)*4+2)*3+1 = 43. Nothing checks the ranges, so callers must stay within them.
    int w = 0, h = 0, c = 0, items = 0;
    std::vector<float> v;
    Tensor() = default;
    Tensor(int width, int height, int channels, int count)
        : w(width), h(height), c(channels), items(count), v(static_cast<size_t>(width) * height * channels * count, 0.f) {}
    float& at(int ch, int x, int y, int b) { return v[((static_cast<size_t>(b) * h + y) * w + x) * c + ch]; }
    float at(int ch, int x, int y, int b) const { return v[((static_cast<size_t>(b) * h + y) * w + x) * c + ch]; }
};

// A layer row with no parameters yet; the net fills Base..Alpha when it is added.
inline LayerRecord Row(int type, int in, int K, int stride, int pad, int cin, int cout, int outH, int outW, int act) {
    // Zeroing the record leaves Sc and Rsc at "none", as they hold a layer index plus one. res
    // needs its own marker because 0 there would name layer 0. ResC stays 0 too, so a caller that
    // sets res must also set ResC, or the residual adds nothing outside a row sum layer.
    LayerRecord r{};
    r.type = type;
    r.in = in;
    r.res = kNoResidual;
    r.K = K;
    r.stride = stride;
    r.padT = pad;
    r.padL = pad;
    r.Cin = cin;
    r.Cout = cout;
    r.OutH = outH;
    r.OutW = outW;
    r.ActT = act;
    return r;
}

// Add keeps each parameter twice, in the packed atlas that Blob exports and in flat per-channel
// lists that Forward reads. The CPU result therefore does not depend on the packing, and a mistake
// in either the packing or the engine's reading of it shows as a difference.
class TinyNet {
public:
    // One generator feeds both the weights and RandomInput, so the seed together with the order of
    // the calls fixes every value. Drawing an input between two Add calls changes the later
    // layer's weights.
    TinyNet(int inputWidth, int inputHeight, uint32_t seed = 1) : inW(inputWidth), inH(inputHeight), random_(seed) {}

    // table[i] and params_[i] describe the same layer. Fields of a row may be read from here, but
    // adding or removing rows without going through Add would pair layers with the wrong
    // parameters.
    int inW, inH;
    std::vector<LayerRecord> table;

    // Packs the layer's parameters after the previous layer's, regions in the
    // order Base, Bias, Base2, Bias2, Alpha; returns the layer's index.
    int Add(LayerRecord r) {
        Params p;
        const int sin = SlicesOf(r.Cin), sout = SlicesOf(r.Cout), kk = r.K * r.K;
        // Hands out the next free texels: the field receives the start index and the running total
        // moves past the region. The order of the calls below is therefore the order in the blob.
        auto region = [&](int32_t& field, int texels) { field = texels_; texels_ += texels; };
        switch (r.type) {
            case kConvLayer:
                // One texel for each output slice, kernel tap and input channel, with the input
                // channels padded to a multiple of four. The four lanes belong to the four output
                // channels of the slice. K=3, Cin=3 and Cout=8 take 2*9*1*4 = 72 texels.
                region(r.Base, sout * kk * sin * 4);
                region(r.Bias, sout);
                break;
            case kSeparableLayer:
                // The depthwise part needs one texel per input slice and tap, its lanes being the
                // four channels themselves. Base2 then mixes channels like a convolution with K=1.
                region(r.Base, sin * kk);
                region(r.Bias, sin);
                region(r.Base2, sout * sin * 4);
                region(r.Bias2, sout);
                break;
            case kDepthwiseLayer:
                region(r.Base, sin * kk);
                region(r.Bias, sin);
                break;
            case kPooledDenseLayer:
                // Mid is the width of a hidden layer. Zero means one dense step from Cin straight
                // to Cout, so Base2 and Bias2 stay unset.
                if (r.Mid == 0) {
                    region(r.Base, sout * sin * 4);
                    region(r.Bias, sout);
                } else {
                    const int sm = SlicesOf(r.Mid);
                    region(r.Base, sm * sin * 4);
                    region(r.Bias, sm);
                    region(r.Base2, sout * sm * 4);
                    region(r.Bias2, sout);
                }
                break;
            case kTransposedLayer:
                // Four weight sets, one for each position in a 2x2 output block, each as long as
                // the padded input channels. There is a single output channel, so one bias texel
                // is enough.
                region(r.Base, 4 * sin * 4);
                region(r.Bias, 1);
                break;
            default:
                break;
        }
        if (r.ActT == kActivationPRelu) region(r.Alpha, sout);
        // Must come after the regions are reserved and before the first Put, which writes by
        // index. Growing keeps the earlier layers' values, and lanes that no channel uses, such as
        // the last two of a 6-channel layer, stay zero.
        atlas_.resize(static_cast<size_t>(texels_) * 4, 0.f);

        switch (r.type) {
            case kConvLayer:
                // The loop order is the index order Layer uses for p.w, so the two must change
                // together. With K=3 and Cin=3, the weight co=5, ty=1, tx=2, ci=1 goes to texel
                // ((1*3+1)*3+2)*4+1 = 57 of the region, lane 1, and to p.w[151].
                for (int co = 0; co < r.Cout; ++co)
                    for (int ty = 0; ty < r.K; ++ty)
                        for (int tx = 0; tx < r.K; ++tx)
                            for (int ci = 0; ci < r.Cin; ++ci)
                                p.w.push_back(Put(r.Base + ((co / 4 * r.K + ty) * r.K + tx) * sin * 4 + ci, co % 4));
                for (int co = 0; co < r.Cout; ++co) p.b.push_back(Put(r.Bias + co / 4, co % 4));
                break;
            case kSeparableLayer:
            case kDepthwiseLayer:
                // All taps of a slice lie next to each other. For K=3, channel 5 and tap 4 land in
                // texel 1*9+4 = 13, lane 1, and in p.w[5*9+4].
                for (int ci = 0; ci < r.Cin; ++ci)
                    for (int t = 0; t < kk; ++t) p.w.push_back(Put(r.Base + ci / 4 * kk + t, ci % 4));
                for (int ci = 0; ci < r.Cin; ++ci) p.b.push_back(Put(r.Bias + ci / 4, ci % 4));
                if (r.type == kSeparableLayer) {
                    for (int co = 0; co < r.Cout; ++co)
                        for (int ci = 0; ci < r.Cin; ++ci)
                            p.w2.push_back(Put(r.Base2 + (co / 4 * sin) * 4 + ci, co % 4));
                    for (int co = 0; co < r.Cout; ++co) p.b2.push_back(Put(r.Bias2 + co / 4, co % 4));
                }
                break;
            case kPooledDenseLayer: {
                // Without a hidden layer the first weight set already produces the outputs, so it
                // has Cout rows instead of Mid.
                const int hidden = r.Mid == 0 ? r.Cout : r.Mid;
                for (int m = 0; m < hidden; ++m)
                    for (int ci = 0; ci < r.Cin; ++ci) p.w.push_back(Put(r.Base + (m / 4 * sin) * 4 + ci, m % 4));
                for (int m = 0; m < hidden; ++m) p.b.push_back(Put(r.Bias + m / 4, m % 4));
                if (r.Mid > 0) {
                    const int sm = SlicesOf(r.Mid);
                    for (int co = 0; co < r.Cout; ++co)
                        for (int m = 0; m < r.Mid; ++m) p.w2.push_back(Put(r.Base2 + (co / 4 * sm) * 4 + m, co % 4));
                    for (int co = 0; co < r.Cout; ++co) p.b2.push_back(Put(r.Bias2 + co / 4, co % 4));
                }
                break;
            }
            case kTransposedLayer:
                // parity is 2*(y%2) + x%2 of the output pixel, as Layer computes it. Only lane 0
                // is filled, for the one output channel.
                for (int parity = 0; parity < 4; ++parity)
                    for (int ci = 0; ci < r.Cin; ++ci) p.w.push_back(Put(r.Base + (parity * sin) * 4 + ci, 0));
                p.b.push_back(Put(r.Bias, 0));
                break;
            default:
                break;
        }
        // Slopes are drawn from 0 to 0.5 rather than from the symmetric range of the other
        // parameters, so negative inputs keep their sign or become zero.
        if (r.ActT == kActivationPRelu)
            for (int co = 0; co < r.Cout; ++co) p.alpha.push_back(Put(r.Alpha + co / 4, co % 4, 0.f, 0.5f));
        table.push_back(r);
        params_.push_back(p);
        return static_cast<int>(table.size()) - 1;
    }

    // Rounds up to whole rows of 1024 texels: 1025 texels need 2 rows. A net without parameters
    // still gets one row, so its blob is not empty.
    int32_t AtlasRows() const { return std::max(1, (texels_ + 1023) / 1024); }
    int32_t Texels() const { return texels_; }
    // The blob: AtlasRows() x 1024 texels of four binary16 values.
    std::vector<uint8_t> Blob() const {
        // A texel takes 8 bytes, low byte of each half first, so lane k of texel t starts at byte
        // 8*t + 2*k. The rest of the last row stays zero. The conversion loses nothing here
        // because Put has already rounded the values.
        std::vector<uint8_t> blob(static_cast<size_t>(AtlasRows()) * 1024 * 8, 0);
        for (size_t i = 0; i < atlas_.size(); ++i) {
            const uint16_t half = FloatToHalf(atlas_[i]);
            blob[2 * i] = static_cast<uint8_t>(half & 0xff);
            blob[2 * i + 1] = static_cast<uint8_t>(half >> 8);
        }
        return blob;
    }

    // Advances the generator shared with Add, so two calls in a row give different inputs.
    Tensor RandomInput(int items, int channels = 3) {
        Tensor t(inW, inH, channels, items);
        std::uniform_real_distribution<float> d(-1.f, 1.f);
        for (float& value : t.v) value = d(random_);
        return t;
    }

    // Every layer's output for the input; items that are off or at and beyond
    // rows are zero, as the engine leaves them.
    std::vector<Tensor> Forward(const Tensor& input, const std::vector<bool>& on, int rows) const {
        std::vector<Tensor> out;
        for (size_t i = 0; i < table.size(); ++i) {
            const LayerRecord& r = table[i];
            // A layer may read only the input or layers before it. These references point into
            // out, which may move when it grows; they hold because Layer has finished before
            // push_back runs, and they must not be used after it.
            const Tensor& src = r.in < 0 ? input : out[static_cast<size_t>(r.in)];
            const Tensor* res = r.res == kNoResidual ? nullptr : r.res == kNetworkInput ? &input : &out[static_cast<size_t>(r.res)];
            // Sc and Rsc store the layer index plus one, leaving 0 for "no scale": Sc = 3 reads
            // layer 2.
            const Tensor* sc = r.Sc > 0 ? &out[static_cast<size_t>(r.Sc - 1)] : nullptr;
            const Tensor* rsc = r.Rsc > 0 ? &out[static_cast<size_t>(r.Rsc - 1)] : nullptr;
            // The source row's K is taken as the number of columns it summed up. Only the pooled
            // dense kind uses it, to turn row sums into a mean.
            const int cols = r.in < 0 ? 1 : table[static_cast<size_t>(r.in)].K;
            out.push_back(Layer(r, params_[i], src, res, sc, rsc, cols));
            Tensor& t = out.back();
            // Cleared before the next layer is computed, so later layers see zeros for these items
            // as well. on needs an entry for each item below rows.
            for (int b = 0; b < t.items; ++b)
                if (b >= rows || !on[static_cast<size_t>(b)])
                    for (int y = 0; y < t.h; ++y)
                        for (int x = 0; x < t.w; ++x)
                            for (int c = 0; c < t.c; ++c) t.at(c, x, y, b) = 0.f;
        }
        return out;
    }

private:
    // Flat lists in channel order without slice padding. w and b belong to the first or only
    // weight stage, w2 and b2 to the second; lists a layer does not need stay empty.
    struct Params {
        std::vector<float> w, b, w2, b2, alpha;
    };

    // Draws a random parameter, stores its half-rounded value in the atlas and returns that value.
    float Put(int texel, int lane, float low = -0.5f, float high = 0.5f) {
        // Returning the rounded value rather than the drawn one matters: the CPU pass then
        // computes with exactly the numbers the blob carries, and weight rounding adds no
        // difference to a comparison.
        std::uniform_real_distribution<float> d(low, high);
        const float value = HalfToFloat(FloatToHalf(d(random_)));
        atlas_[static_cast<size_t>(texel) * 4 + lane] = value;
        return value;
    }

    // slope matters for PRelu alone, and an unlisted kind passes x through. Hard swish gives 0 up
    // to -3, x itself from 3 on, and 1*4/6 = 0.667 at 1.
    static float Activate(float x, int kind, float slope) {
        switch (kind) {
            case kActivationRelu: return std::max(x, 0.f);
            case kActivationPRelu: return x >= 0.f ? x : x * slope;
            case kActivationHardSwish: return x * std::min(std::max(x + 3.f, 0.f), 6.f) / 6.f;
            case kActivationSigmoid: return 1.f / (1.f + std::exp(-x));
            default: return x;
        }
    }

    // One axis of a 2x bilinear enlargement with half-pixel centres: output
    // 2k takes 1/4 of input k-1 and 3/4 of k, output 2k+1 3/4 of k and 1/4 of
    // k+1, with the neighbours clamped at the borders.
    static void UpTaps(int at, int size, int index[2], float weight[2]) {
        // At a border both taps fall on the same input pixel and the weights still add up to 1:
        // with size 3, output 5 reads input 2 twice, while output 3 takes 3/4 of input 1 and 1/4
        // of input 2.
        const int k = at / 2;
        if (at % 2 == 0) {
            index[0] = std::max(k - 1, 0), index[1] = k, weight[0] = 0.25f, weight[1] = 0.75f;
        } else {
            index[0] = k, index[1] = std::min(k + 1, size - 1), weight[0] = 0.75f, weight[1] = 0.25f;
        }
    }

    // Computes one layer for all items, switched off or not; Forward clears those afterwards. Sums
    // run in double and are narrowed to float at the activation or when stored, which keeps the
    // reference's own rounding small.
    static Tensor Layer(const LayerRecord& r, const Params& p, const Tensor& src, const Tensor* res,
                        const Tensor* sc, const Tensor* rsc, int cols) {
        const int items = src.items;
        const int viewW = r.Up ? 2 * src.w : src.w, viewH = r.Up ? 2 * src.h : src.h;
        // Reads one source value as the layer sees it: enlarged first if Up is set, then
        // multiplied by the channel's scale, which is a single value per item at (0, 0) of sc.
        // Coordinates are in the enlarged view, so callers check them against viewW and viewH.
        auto in = [&](int ci, int sx, int sy, int b) {
            double v = 0;
            if (!r.Up) {
                v = src.at(ci, sx, sy, b);
            } else {
                int ix[2], iy[2];
                float wx[2], wy[2];
                UpTaps(sx, src.w, ix, wx);
                UpTaps(sy, src.h, iy, wy);
                for (int j = 0; j < 2; ++j)
                    for (int i = 0; i < 2; ++i) v += wy[j] * wx[i] * src.at(ci, ix[i], iy[j], b);
            }
            return sc ? v * sc->at(ci, 0, 0, b) : v;
        };
        // Channels past ResC, rounded up to whole slices, get no residual: with ResC = 8, channel
        // 8 and up add zero. With pool set, each output pixel takes the largest of a 2x2 block, so
        // res must be twice as wide and high as the output.
        auto residual = [&](int co, int x, int y, int b) {
            if (!res || co >= 4 * SlicesOf(r.ResC)) return 0.0;
            double v = r.pool ? std::max(std::max(res->at(co, 2 * x, 2 * y, b), res->at(co, 2 * x + 1, 2 * y, b)),
                                         std::max(res->at(co, 2 * x, 2 * y + 1, b), res->at(co, 2 * x + 1, 2 * y + 1, b)))
                              : res->at(co, x, y, b);
            return rsc ? v * rsc->at(co, 0, 0, b) : v;
        };
        auto slope = [&](int co) { return p.alpha.empty() ? 0.f : p.alpha[static_cast<size_t>(co)]; };
        // Post decides whether the residual is added after the activation or before it. With Relu,
        // acc = -1 and a residual of 2, Post gives 0 + 2 = 2, otherwise the result is max(1, 0) =
        // 1.
        auto finish = [&](double acc, int co, int x, int y, int b) {
            const double rv = residual(co, x, y, b);
            return r.Post ? Activate(static_cast<float>(acc), r.ActT, slope(co)) + rv
                          : Activate(static_cast<float>(acc + rv), r.ActT, slope(co));
        };
        // Depthwise sum of channel ci at output (x, y), read straight from src.
        auto depthwise = [&](int ci, int x, int y, int b) {
            double d = p.b[static_cast<size_t>(ci)];
            for (int ty = 0; ty < r.K; ++ty)
                for (int tx = 0; tx < r.K; ++tx) {
                    // Taps outside the source are skipped, which equals padding with zeros. With
                    // stride 2 and padT 1, output row 0 starts at source row -1, so its first
                    // kernel row adds nothing.
                    const int sy = y * r.stride - r.padT + ty, sx = x * r.stride - r.padL + tx;
                    if (sy >= 0 && sy < src.h && sx >= 0 && sx < src.w)
                        d += p.w[static_cast<size_t>((ci * r.K + ty) * r.K + tx)] * src.at(ci, sx, sy, b);
                }
            return d;
        };

        Tensor t(r.OutW, r.OutH, r.Cout, items);
        for (int b = 0; b < items; ++b) {
            // Collapses each row into column 0. The residual is added pixel by pixel here, without
            // the ResC limit, pooling or scale that the residual lambda applies.
            if (r.type == kRowSumLayer) {
                for (int y = 0; y < src.h; ++y)
                    for (int c = 0; c < r.Cout; ++c) {
                        double sum = 0;
                        for (int x = 0; x < src.w; ++x) sum += src.at(c, x, y, b) + (res ? res->at(c, x, y, b) : 0.f);
                        t.at(c, 0, y, b) = static_cast<float>(sum);
                    }
                continue;
            }
            if (r.type == kPooledDenseLayer) {
                std::vector<double> mean(static_cast<size_t>(r.Cin), 0.0);
                for (int c = 0; c < r.Cin; ++c) {
                    for (int y = 0; y < src.h; ++y) mean[static_cast<size_t>(c)] += src.at(c, 0, y, b);
                    // Reads column 0 alone, as the source holds row sums, so the divisor must
                    // count the summed columns too: 4 rows of sums over 6 columns are divided by
                    // 24.
                    mean[static_cast<size_t>(c)] /= src.h * cols;
                }
                const int hidden = r.Mid == 0 ? r.Cout : r.Mid;
                std::vector<double> h(static_cast<size_t>(hidden));
                for (int m = 0; m < hidden; ++m) {
                    double acc = p.b[static_cast<size_t>(m)];
                    for (int c = 0; c < r.Cin; ++c) acc += p.w[static_cast<size_t>(m * r.Cin + c)] * mean[static_cast<size_t>(c)];
                    h[static_cast<size_t>(m)] = Activate(static_cast<float>(acc), r.ActT, slope(m));
                }
                for (int co = 0; co < r.Cout; ++co) {
                    // The first stage has already applied ActT and is the final output when there
                    // is no hidden layer. Otherwise its results feed the second stage, which has
                    // its own activation, Act2T.
                    if (r.Mid == 0) {
                        t.at(co, 0, 0, b) = static_cast<float>(h[static_cast<size_t>(co)]);
                        continue;
                    }
                    double acc = p.b2[static_cast<size_t>(co)];
                    for (int m = 0; m < r.Mid; ++m) acc += p.w2[static_cast<size_t>(co * r.Mid + m)] * h[static_cast<size_t>(m)];
                    t.at(co, 0, 0, b) = Activate(static_cast<float>(acc), r.Act2T, 0.f);
                }
                continue;
            }
            for (int y = 0; y < r.OutH; ++y)
                for (int x = 0; x < r.OutW; ++x) {
                    if (r.type == kSeparableLayer) {
                        // The depthwise sums are computed once per pixel and shared by all output
                        // channels. No activation runs between the two stages; ActT applies after
                        // the mixing.
                        std::vector<double> d(static_cast<size_t>(r.Cin));
                        for (int ci = 0; ci < r.Cin; ++ci) d[static_cast<size_t>(ci)] = depthwise(ci, x, y, b);
                        for (int co = 0; co < r.Cout; ++co) {
                            double acc = p.b2[static_cast<size_t>(co)];
                            for (int ci = 0; ci < r.Cin; ++ci)
                                acc += p.w2[static_cast<size_t>(co * r.Cin + ci)] * d[static_cast<size_t>(ci)];
                            t.at(co, x, y, b) = static_cast<float>(finish(acc, co, x, y, b));
                        }
                    } else if (r.type == kDepthwiseLayer) {
                        for (int c = 0; c < r.Cout; ++c)
                            t.at(c, x, y, b) = static_cast<float>(finish(depthwise(c, x, y, b), c, x, y, b));
                    } else if (r.type == kScaleAddLayer) {
                        // Has no weights: the scaled and possibly enlarged source goes straight to
                        // finish, which adds the residual and applies the activation.
                        for (int c = 0; c < r.Cout; ++c) t.at(c, x, y, b) = static_cast<float>(finish(in(c, x, y, b), c, x, y, b));
                    } else if (r.type == kTransposedLayer) {
                        // Each output pixel depends on one source pixel, since the 2x2 blocks do
                        // not overlap. Output (3, 2) uses weight set 0*2+1 = 1 and source pixel
                        // (1, 1).
                        const int parity = (y % 2) * 2 + x % 2;
                        double acc = p.b[0];
                        for (int ci = 0; ci < r.Cin; ++ci)
                            acc += p.w[static_cast<size_t>(parity * r.Cin + ci)] * src.at(ci, x / 2, y / 2, b);
                        t.at(0, x, y, b) = Activate(static_cast<float>(acc), r.ActT, 0.f);
                    } else {
                        // Any type not matched above is computed as a plain convolution. The
                        // bounds are those of the enlarged view, so with Up set the kernel slides
                        // over the upscaled image, not over the source.
                        for (int co = 0; co < r.Cout; ++co) {
                            double acc = p.b[static_cast<size_t>(co)];
                            for (int ty = 0; ty < r.K; ++ty)
                                for (int tx = 0; tx < r.K; ++tx) {
                                    const int sy = y * r.stride - r.padT + ty, sx = x * r.stride - r.padL + tx;
                                    if (sy < 0 || sy >= viewH || sx < 0 || sx >= viewW) continue;
                                    for (int ci = 0; ci < r.Cin; ++ci)
                                        acc += p.w[static_cast<size_t>(((co * r.K + ty) * r.K + tx) * r.Cin + ci)] *
                                               in(ci, sx, sy, b);
                                }
                            t.at(co, x, y, b) = static_cast<float>(finish(acc, co, x, y, b));
                        }
                    }
                }
        }
        return t;
    }

    // Counts the texels handed out so far, which is also where the next region starts. atlas_
    // holds four floats for each of them.
    int32_t texels_ = 0;
    std::vector<float> atlas_;
    std::vector<Params> params_;
    std::mt19937 random_;
};
