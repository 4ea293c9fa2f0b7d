// The activation a layer applies (LayerRecord::ActT and Act2T). The codes are
// stored in the converted model data, so they never change; the kernels see
// the same table as #defines (ActivationDefines in gpu_net.cpp).
#pragma once
#include <cstdint>

enum LayerActivation : int32_t {
    kActivationNone = 0,
    kActivationRelu = 1,
    kActivationPRelu = 2,  // slopes per output channel at LayerRecord::Alpha
    kActivationHardSwish = 3,
    kActivationSigmoid = 4,
};

struct ActivationName {
    LayerActivation code;
    const char* define;  // the kernels' name for the code
};
constexpr ActivationName kActivationNames[] = {
    {kActivationNone, "ACT_NONE"},           {kActivationRelu, "ACT_RELU"},
    {kActivationPRelu, "ACT_PRELU"},         {kActivationHardSwish, "ACT_HARD_SWISH"},
    {kActivationSigmoid, "ACT_SIGMOID"},
};
