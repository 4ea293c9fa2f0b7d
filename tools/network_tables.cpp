/*
 * Builds the layer tables of three networks as literal rows and works out where each row's weights
 * sit in the texel atlas. A row names its inputs by the index of an earlier row, so rows stand in
 * execution order and inserting one shifts every later reference. The tables are built on first
 * request and then shared as constants, with the weight offsets still zero. PackRegions fills
 * those offsets in on a row list the caller owns and returns the total texel count, the figure
 * that the tables carry as a literal next to their atlas row count.
 */
#include "tools/network_tables.h"

namespace {

// These numbers go straight into ActT and Act2T. PackRegions compares ActT with kActivationPRelu,
// so kPrelu must equal that constant or no slope region would be reserved.
enum { kNone = 0, kRelu = 1, kPrelu = 2, kHswish = 3, kSigmoid = 4 };
const int kNoSc = -1;    // Sc: no scaling layer

// One table row in the order of the columns: type, in, res, pool, K, stride,
// padT, padL, Cin, Cout, ResC, OutH, OutW, act, Sc (a layer index), Up, Post,
// Mid, act2.
LayerRecord Row(int type, int in, int res, int pool, int K, int stride, int padT, int padL, int Cin, int Cout,
                int ResC, int OutH, int OutW, int act, int sc = kNoSc, int up = 0, int post = 0, int mid = 0,
                int act2 = kNone) {
    // Zeroing matters because the five weight offsets are not set here; they stay 0 until
    // PackRegions runs.
    LayerRecord r{};
    r.type = type;
    r.in = in;
    r.res = res;
    r.pool = pool;
    r.K = K;
    r.stride = stride;
    r.padT = padT;
    r.padL = padL;
    r.Cin = Cin;
    r.Cout = Cout;
    r.ResC = ResC;
    r.OutH = OutH;
    r.OutW = OutW;
    r.ActT = act;
    // Stored one higher than the layer index so that 0 means no scaling: kNoSc (-1) becomes 0 and
    // layer 4 becomes 5. A reader has to subtract 1 to get the index back.
    r.Sc = sc + 1;
    r.Up = up;
    r.Post = post;
    r.Rsc = 0;
    r.Mid = mid;
    r.Act2T = act2;
    return r;
}

// A residual separable block: depthwise K x K then 1 x 1, residual from its input.
LayerRecord Block(int in, int pool, int stride, int pad, int Cin, int Cout, int size, int act) {
    // The input index is passed twice, as in and as res, and Cin again as ResC, because the
    // residual is the block's own input. The kernel is fixed at 3 and one pad value serves both
    // top and left.
    return Row(kSeparableLayer, in, in, pool, 3, stride, pad, pad, Cin, Cout, Cin, size, size, act);
}

// The padding columns hold only the leading share. For the first row, 128 to 64 with K = 5 and
// stride 2 needs 63 * 2 + 5 - 128 = 3 in total, so 1 goes before and 2 after; the 3 x 3 stride 2
// blocks need 1 in total, which goes after, hence pad 0. The last four rows are heads that read
// layer 11 (16 x 16) and layer 16 (8 x 8).
NetworkTable MakeFaceDetector() {
    // The atlas rows are the texels divided by 1024, rounded up: 25638 / 1024 is just over 25,
    // giving 26. Changing a row's channels, kernel or type means updating both numbers.
    NetworkTable t{"face_detector", "face_detection_short_range.tflite", 128, 128, 25638, 26, {}};
    t.rows = {
        Row(kConvLayer, kNetworkInput, kNoResidual, 0, 5, 2, 1, 1, 3, 24, 0, 64, 64, kRelu),
        Block(0, 0, 1, 1, 24, 24, 64, kRelu),
        Block(1, 0, 1, 1, 24, 28, 64, kRelu),
        Block(2, 1, 2, 0, 28, 32, 32, kRelu),
        Block(3, 0, 1, 1, 32, 36, 32, kRelu),
        Block(4, 0, 1, 1, 36, 42, 32, kRelu),
        Block(5, 1, 2, 0, 42, 48, 16, kRelu),
        Block(6, 0, 1, 1, 48, 56, 16, kRelu),
        Block(7, 0, 1, 1, 56, 64, 16, kRelu),
        Block(8, 0, 1, 1, 64, 72, 16, kRelu),
        Block(9, 0, 1, 1, 72, 80, 16, kRelu),
        Block(10, 0, 1, 1, 80, 88, 16, kRelu),
        Block(11, 1, 2, 0, 88, 96, 8, kRelu),
        Block(12, 0, 1, 1, 96, 96, 8, kRelu),
        Block(13, 0, 1, 1, 96, 96, 8, kRelu),
        Block(14, 0, 1, 1, 96, 96, 8, kRelu),
        Block(15, 0, 1, 1, 96, 96, 8, kRelu),
        Row(kConvLayer, 11, kNoResidual, 0, 1, 1, 0, 0, 88, 2, 0, 16, 16, kNone),
        Row(kConvLayer, 16, kNoResidual, 0, 1, 1, 0, 0, 96, 6, 0, 8, 8, kNone),
        Row(kConvLayer, 11, kNoResidual, 0, 1, 1, 0, 0, 88, 32, 0, 16, 16, kNone),
        Row(kConvLayer, 16, kNoResidual, 0, 1, 1, 0, 0, 96, 96, 0, 8, 8, kNone),
    };
    return t;
}

// The graph forks after layer 14. One branch runs through 17, 19, 21 and 23 to a single value, the
// other through 15, 16, 18, 20, 22 and 24 to 1404 values, so consecutive rows do not always feed
// each other here.
NetworkTable MakeFaceMesh() {
    NetworkTable t{"face_mesh", "face_landmark.tflite", 192, 192, 151424, 148, {}};
    t.rows = {
        Row(kConvLayer, kNetworkInput, kNoResidual, 0, 3, 2, 0, 0, 3, 16, 0, 96, 96, kPrelu),
        Block(0, 0, 1, 1, 16, 16, 96, kPrelu),
        Block(1, 0, 1, 1, 16, 16, 96, kPrelu),
        Block(2, 1, 2, 0, 16, 32, 48, kPrelu),
        Block(3, 0, 1, 1, 32, 32, 48, kPrelu),
        Block(4, 0, 1, 1, 32, 32, 48, kPrelu),
        Block(5, 1, 2, 0, 32, 64, 24, kPrelu),
        Block(6, 0, 1, 1, 64, 64, 24, kPrelu),
        Block(7, 0, 1, 1, 64, 64, 24, kPrelu),
        Block(8, 1, 2, 0, 64, 128, 12, kPrelu),
        Block(9, 0, 1, 1, 128, 128, 12, kPrelu),
        Block(10, 0, 1, 1, 128, 128, 12, kPrelu),
        Block(11, 1, 2, 0, 128, 128, 6, kPrelu),
        Block(12, 0, 1, 1, 128, 128, 6, kPrelu),
        Block(13, 0, 1, 1, 128, 128, 6, kPrelu),
        Block(14, 1, 2, 0, 128, 128, 3, kPrelu),
        Block(15, 0, 1, 1, 128, 128, 3, kPrelu),
        Block(14, 1, 2, 0, 128, 128, 3, kPrelu),
        Block(16, 0, 1, 1, 128, 128, 3, kPrelu),
        Row(kConvLayer, 17, kNoResidual, 0, 1, 1, 0, 0, 128, 32, 0, 3, 3, kPrelu),
        Row(kConvLayer, 18, kNoResidual, 0, 1, 1, 0, 0, 128, 32, 0, 3, 3, kPrelu),
        Block(19, 0, 1, 1, 32, 32, 3, kPrelu),
        Block(20, 0, 1, 1, 32, 32, 3, kPrelu),
        Row(kConvLayer, 21, kNoResidual, 0, 3, 3, 0, 0, 32, 1, 0, 1, 1, kNone),
        Row(kConvLayer, 22, kNoResidual, 0, 3, 3, 0, 0, 32, 1404, 0, 1, 1, kNone),
    };
    return t;
}

// Scaling takes three rows: a row sum, a pooled dense layer on it, and a later row naming that
// dense layer in Sc. Layer 3 sums layer 2, layer 4 turns the sums into 16 factors, and layer 5
// reads layer 2 again with Sc = 4. The dense layer's Cout must match the Cin of the row that uses
// it. For a row sum, K is the width of the input being summed, not a kernel size. Rows 40, 46 and
// 52 set Up and double their input's height and width.
NetworkTable MakeSegmentation() {
    // The input size is width then height, 256 x 144, while the rows give OutH before OutW, as in
    // the 144, 256 of the last row.
    NetworkTable t{"segmentation", "selfie_segmentation_landscape.tflite", 256, 144, 26685, 27, {}};
    t.rows = {
        Row(kConvLayer, kNetworkInput, kNoResidual, 0, 3, 2, 0, 0, 3, 16, 0, 72, 128, kHswish),
        Row(kConvLayer, 0, kNoResidual, 0, 1, 1, 0, 0, 16, 16, 0, 72, 128, kRelu),
        Row(kDepthwiseLayer, 1, kNoResidual, 0, 3, 2, 0, 0, 16, 16, 0, 36, 64, kRelu),
        Row(kRowSumLayer, 2, kNoResidual, 0, 64, 1, 0, 0, 16, 16, 0, 36, 1, kNone),
        Row(kPooledDenseLayer, 3, kNoResidual, 0, 1, 1, 0, 0, 16, 16, 0, 1, 1, kRelu, kNoSc, 0, 0, 8, kSigmoid),
        Row(kConvLayer, 2, kNoResidual, 0, 1, 1, 0, 0, 16, 16, 0, 36, 64, kNone, 4),
        Row(kConvLayer, 5, kNoResidual, 0, 1, 1, 0, 0, 16, 72, 0, 36, 64, kRelu),
        Row(kDepthwiseLayer, 6, kNoResidual, 0, 3, 2, 0, 0, 72, 72, 0, 18, 32, kRelu),
        Row(kConvLayer, 7, kNoResidual, 0, 1, 1, 0, 0, 72, 24, 0, 18, 32, kNone),
        Row(kConvLayer, 8, kNoResidual, 0, 1, 1, 0, 0, 24, 88, 0, 18, 32, kRelu),
        Row(kDepthwiseLayer, 9, kNoResidual, 0, 3, 1, 1, 1, 88, 88, 0, 18, 32, kRelu),
        Row(kConvLayer, 10, 8, 0, 1, 1, 0, 0, 88, 24, 24, 18, 32, kNone),
        Row(kConvLayer, 11, kNoResidual, 0, 1, 1, 0, 0, 24, 96, 0, 18, 32, kHswish),
        Row(kDepthwiseLayer, 12, kNoResidual, 0, 5, 2, 1, 1, 96, 96, 0, 9, 16, kHswish),
        Row(kRowSumLayer, 13, kNoResidual, 0, 16, 1, 0, 0, 96, 96, 0, 9, 1, kNone),
        Row(kPooledDenseLayer, 14, kNoResidual, 0, 1, 1, 0, 0, 96, 96, 0, 1, 1, kRelu, kNoSc, 0, 0, 24, kSigmoid),
        Row(kConvLayer, 13, kNoResidual, 0, 1, 1, 0, 0, 96, 32, 0, 9, 16, kNone, 15),
        Row(kConvLayer, 16, kNoResidual, 0, 1, 1, 0, 0, 32, 128, 0, 9, 16, kHswish),
        Row(kDepthwiseLayer, 17, kNoResidual, 0, 5, 1, 2, 2, 128, 128, 0, 9, 16, kHswish),
        Row(kRowSumLayer, 18, kNoResidual, 0, 16, 1, 0, 0, 128, 128, 0, 9, 1, kNone),
        Row(kPooledDenseLayer, 19, kNoResidual, 0, 1, 1, 0, 0, 128, 128, 0, 1, 1, kRelu, kNoSc, 0, 0, 32, kSigmoid),
        Row(kConvLayer, 18, 16, 0, 1, 1, 0, 0, 128, 32, 32, 9, 16, kNone, 20),
        Row(kConvLayer, 21, kNoResidual, 0, 1, 1, 0, 0, 32, 128, 0, 9, 16, kHswish),
        Row(kDepthwiseLayer, 22, kNoResidual, 0, 5, 1, 2, 2, 128, 128, 0, 9, 16, kHswish),
        Row(kRowSumLayer, 23, kNoResidual, 0, 16, 1, 0, 0, 128, 128, 0, 9, 1, kNone),
        Row(kPooledDenseLayer, 24, kNoResidual, 0, 1, 1, 0, 0, 128, 128, 0, 1, 1, kRelu, kNoSc, 0, 0, 32, kSigmoid),
        Row(kConvLayer, 23, 21, 0, 1, 1, 0, 0, 128, 32, 32, 9, 16, kNone, 25),
        Row(kConvLayer, 26, kNoResidual, 0, 1, 1, 0, 0, 32, 96, 0, 9, 16, kHswish),
        Row(kDepthwiseLayer, 27, kNoResidual, 0, 5, 1, 2, 2, 96, 96, 0, 9, 16, kHswish),
        Row(kRowSumLayer, 28, kNoResidual, 0, 16, 1, 0, 0, 96, 96, 0, 9, 1, kNone),
        Row(kPooledDenseLayer, 29, kNoResidual, 0, 1, 1, 0, 0, 96, 96, 0, 1, 1, kRelu, kNoSc, 0, 0, 24, kSigmoid),
        Row(kConvLayer, 28, 26, 0, 1, 1, 0, 0, 96, 32, 32, 9, 16, kNone, 30),
        Row(kConvLayer, 31, kNoResidual, 0, 1, 1, 0, 0, 32, 96, 0, 9, 16, kHswish),
        Row(kDepthwiseLayer, 32, kNoResidual, 0, 5, 1, 2, 2, 96, 96, 0, 9, 16, kHswish),
        Row(kRowSumLayer, 33, kNoResidual, 0, 16, 1, 0, 0, 96, 96, 0, 9, 1, kNone),
        Row(kPooledDenseLayer, 34, kNoResidual, 0, 1, 1, 0, 0, 96, 96, 0, 1, 1, kRelu, kNoSc, 0, 0, 24, kSigmoid),
        Row(kConvLayer, 33, 31, 0, 1, 1, 0, 0, 96, 32, 32, 9, 16, kNone, 35),
        Row(kRowSumLayer, 36, kNoResidual, 0, 16, 1, 0, 0, 32, 32, 0, 9, 1, kNone),
        Row(kConvLayer, 36, kNoResidual, 0, 1, 1, 0, 0, 32, 128, 0, 9, 16, kRelu),
        Row(kPooledDenseLayer, 37, kNoResidual, 0, 1, 1, 0, 0, 32, 128, 0, 1, 1, kSigmoid),
        Row(kConvLayer, 38, kNoResidual, 0, 1, 1, 0, 0, 128, 24, 0, 18, 32, kNone, 39, 1),
        Row(kRowSumLayer, 11, 40, 0, 32, 1, 0, 0, 24, 24, 24, 18, 1, kNone),
        Row(kPooledDenseLayer, 41, kNoResidual, 0, 1, 1, 0, 0, 24, 24, 0, 1, 1, kRelu, kNoSc, 0, 0, 24, kSigmoid),
        Row(kScaleAddLayer, 11, 40, 0, 1, 1, 0, 0, 24, 24, 24, 18, 32, kNone, 42),
        Row(kConvLayer, 43, kNoResidual, 0, 1, 1, 0, 0, 24, 24, 0, 18, 32, kRelu),
        Row(kDepthwiseLayer, 44, 44, 0, 3, 1, 1, 1, 24, 24, 24, 18, 32, kRelu, kNoSc, 0, 1),
        Row(kConvLayer, 45, kNoResidual, 0, 1, 1, 0, 0, 24, 16, 0, 36, 64, kNone, kNoSc, 1),
        Row(kRowSumLayer, 5, 46, 0, 64, 1, 0, 0, 16, 16, 16, 36, 1, kNone),
        Row(kPooledDenseLayer, 47, kNoResidual, 0, 1, 1, 0, 0, 16, 16, 0, 1, 1, kRelu, kNoSc, 0, 0, 16, kSigmoid),
        Row(kScaleAddLayer, 5, 46, 0, 1, 1, 0, 0, 16, 16, 16, 36, 64, kNone, 48),
        Row(kConvLayer, 49, kNoResidual, 0, 1, 1, 0, 0, 16, 16, 0, 36, 64, kRelu),
        Row(kDepthwiseLayer, 50, 50, 0, 3, 1, 1, 1, 16, 16, 16, 36, 64, kRelu, kNoSc, 0, 1),
        Row(kConvLayer, 51, kNoResidual, 0, 1, 1, 0, 0, 16, 16, 0, 72, 128, kNone, kNoSc, 1),
        Row(kRowSumLayer, 0, 52, 0, 128, 1, 0, 0, 16, 16, 16, 72, 1, kNone),
        Row(kPooledDenseLayer, 53, kNoResidual, 0, 1, 1, 0, 0, 16, 16, 0, 1, 1, kRelu, kNoSc, 0, 0, 16, kSigmoid),
        Row(kScaleAddLayer, 0, 52, 0, 1, 1, 0, 0, 16, 16, 16, 72, 128, kNone, 54),
        Row(kConvLayer, 55, kNoResidual, 0, 1, 1, 0, 0, 16, 16, 0, 72, 128, kRelu),
        Row(kDepthwiseLayer, 56, 56, 0, 3, 1, 1, 1, 16, 16, 16, 72, 128, kRelu, kNoSc, 0, 1),
        Row(kTransposedLayer, 57, kNoResidual, 0, 2, 2, 0, 0, 16, 1, 0, 144, 256, kSigmoid),
    };
    return t;
}

// Number of four-channel texels that hold the channels, rounded up: 42 channels take 11, a single
// channel takes 1.
int32_t Slices(int32_t channels) { return (channels + 3) / 4; }

}  // namespace

// The static local is built once, on the first call, and the reference stays valid until program
// exit. Callers that need offsets must copy the rows, since PackRegions writes to its argument.
const NetworkTable& FaceDetectorTable() {
    static const NetworkTable table = MakeFaceDetector();
    return table;
}

const NetworkTable& FaceMeshTable() {
    static const NetworkTable table = MakeFaceMesh();
    return table;
}

const NetworkTable& SegmentationTable() {
    static const NetworkTable table = MakeSegmentation();
    return table;
}

// Lays the regions end to end in row order, in texels, so any change to one row moves all regions
// after it. The order of the take calls is the blob layout, and whoever writes or reads the
// weights must follow it. Regions are not aligned to atlas rows: in the face detector, layer 2 has
// Base2 at 876 with 168 texels, running past texel 1024.
int32_t PackRegions(std::vector<LayerRecord>* rows) {
    int32_t next = 0;
    auto take = [&next](int32_t size) {
        const int32_t at = next;
        next += size;
        return at;
    };
    for (LayerRecord& r : *rows) {
        // Clearing first makes a repeated call give the same result. Zero does not mark a missing
        // region, since the first row's Base is 0 too; the type, Mid and ActT decide which offsets
        // count.
        r.Base = r.Bias = r.Base2 = r.Bias2 = r.Alpha = 0;
        const int32_t sin = Slices(r.Cin), sout = Slices(r.Cout), kk = r.K * r.K;
        switch (r.type) {
            case kConvLayer:
                // Each pair of an output and an input slice needs a 4 x 4 matrix per kernel tap,
                // which is 4 texels. The face detector's first layer has sout 6, kk 25 and sin 1,
                // so its kernel takes 600 texels, Bias lands at 600 and the next row starts at
                // 606.
                r.Base = take(sout * kk * sin * 4);
                r.Bias = take(sout);
                break;
            case kSeparableLayer:
                // The depthwise part has one weight per channel and tap, so no factor of 4. Its
                // bias is counted in input slices, the pointwise bias in output slices.
                r.Base = take(sin * kk);
                r.Bias = take(sin);
                r.Base2 = take(sout * sin * 4);
                r.Bias2 = take(sout);
                break;
            case kDepthwiseLayer:
                r.Base = take(sin * kk);
                r.Bias = take(sin);
                break;
            case kPooledDenseLayer:
                // With Mid set there are two dense stages, Cin to Mid and Mid to Cout, each with
                // its own bias. Cin 16, Mid 8 and Cout 16 take 32 + 2 + 32 + 4 = 70 texels. With
                // Mid at 0 there is a single stage and Base2 and Bias2 stay 0.
                if (r.Mid > 0) {
                    const int32_t sm = Slices(r.Mid);
                    r.Base = take(sm * sin * 4);
                    r.Bias = take(sm);
                    r.Base2 = take(sout * sm * 4);
                    r.Bias2 = take(sout);
                } else {
                    r.Base = take(sout * sin * 4);
                    r.Bias = take(sout);
                }
                break;
            case kTransposedLayer:
                // The first 4 is the tap count of a 2 x 2 kernel and the single bias texel covers
                // at most four output channels. K and Cout are not consulted, so another shape
                // needs a new formula.
                r.Base = take(4 * sin * 4);
                r.Bias = take(1);
                break;
            default:  // row sum and scale-add carry no parameters
                break;
        }
        // One slope per output channel, placed after the row's other regions. The comparison
        // relies on the convolution, separable and depthwise types having the lowest type values.
        if (r.ActT == kActivationPRelu && r.type <= kDepthwiseLayer) r.Alpha = take(sout);
    }
    return next;
}

// Names are found by position, so a new field needs its name in the matching slot and both 25s
// raised. An index outside 0 to 24 yields "?" instead of reading past the array.
const char* LayerFieldName(int field) {
    static const char* const names[25] = {"type", "in",    "res",   "pool",  "K",     "stride", "padT",
                                          "padL", "Cin",   "Cout",  "ResC",  "OutH",  "OutW",   "ActT",
                                          "Base", "Bias",  "Base2", "Bias2", "Alpha", "Sc",     "Up",
                                          "Post", "Rsc",   "Mid",   "Act2T"};
    return field >= 0 && field < 25 ? names[field] : "?";
}
