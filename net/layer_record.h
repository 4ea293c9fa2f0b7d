// One row of a network's layer table: 25 little-endian 32-bit integers
// (100 bytes), exactly as stored in the converted model data.
#pragma once
#include <cstdint>

#include "net/activation.h"

// What a layer computes (LayerRecord::type).
enum LayerType : int32_t {
    kConvLayer = 0,
    kSeparableLayer = 1,   // depthwise K x K, then 1 x 1
    kDepthwiseLayer = 2,
    kRowSumLayer = 3,
    kPooledDenseLayer = 4,
    kScaleAddLayer = 5,
    kTransposedLayer = 6,  // transposed 2 x 2
};

// Sources of LayerRecord::in and LayerRecord::res that are no earlier layer.
constexpr int32_t kNetworkInput = -1;
constexpr int32_t kNoResidual = -2;

struct LayerRecord {
    int32_t type;    // a LayerType
    int32_t in;      // kNetworkInput, else an earlier layer
    int32_t res;     // kNoResidual, kNetworkInput, else a layer
    int32_t pool;    // residual max-pooled 2x2
    int32_t K;       // kernel size; columns summed for a row sum
    int32_t stride;
    int32_t padT;
    int32_t padL;
    int32_t Cin;
    int32_t Cout;
    int32_t ResC;    // residual channels; reaches output slices below ceil(ResC / 4)
    int32_t OutH;
    int32_t OutW;
    int32_t ActT;    // a LayerActivation
    int32_t Base;
    int32_t Bias;
    int32_t Base2;
    int32_t Bias2;
    int32_t Alpha;
    int32_t Sc;      // 1 + layer whose 1x1 output scales the input per channel; 0 none
    int32_t Up;      // input upsampled 2x bilinearly first
    int32_t Post;    // activation before the residual is added
    int32_t Rsc;     // 1 + layer whose output scales the residual; 0 none
    int32_t Mid;     // hidden channels of a two-step pooled dense layer
    int32_t Act2T;   // LayerActivation of the second dense step
};

static_assert(sizeof(LayerRecord) == 100, "a layer record is 25 int32 values");
