// A small reader of TensorFlow Lite model files (the flatbuffer schema, only
// the parts the MediaPipe float models use): tensors with their constant data
// widened to float, and the operators with their options. Shared by the model
// converter and the CPU reference of the tests.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace tflite_file {

enum TensorType : int32_t { kFloat32 = 0, kFloat16 = 1, kInt32 = 2, kUint8 = 3, kInt64 = 4 };
enum Padding : int32_t { kSame = 0, kValid = 1 };
enum Activation : int32_t { kActNone = 0, kActRelu = 1, kActReluN1To1 = 2, kActRelu6 = 3, kActTanh = 4 };

struct Tensor {
    std::string name;
    std::vector<int32_t> shape;
    int32_t type = kFloat32;
    bool constant = false;           // backed by a non-empty buffer
    std::vector<float> values;       // constant data widened to float (float16, float32, int32)
    std::vector<uint16_t> halves;    // the raw binary16 values of a float16 constant

    int64_t Elements() const;
};

struct Operator {
    std::string op;                  // builtin name ("CONV_2D", ...) or the custom code
    std::vector<int32_t> inputs;     // tensor indices, -1 = optional input left out
    std::vector<int32_t> outputs;
    // Options of the builtin operators the models use; unset fields keep these values.
    int32_t padding = kSame;
    int32_t strideW = 1, strideH = 1;
    int32_t dilationW = 1, dilationH = 1;
    int32_t filterW = 0, filterH = 0;
    int32_t depthMultiplier = 1;
    int32_t activation = kActNone;
    bool alignCorners = false;
    bool halfPixelCenters = false;
    bool keepDims = false;
    int32_t axis = 0;
    std::vector<uint8_t> custom;     // custom_options bytes
};

struct Model {
    std::vector<Tensor> tensors;
    std::vector<Operator> operators;  // in execution order
    std::vector<int32_t> inputs;
    std::vector<int32_t> outputs;

    // Index of the tensor with this name, -1 when none has it.
    int32_t FindTensor(const std::string& name) const;
};

// Reads the first subgraph of a .tflite file. False with a message on any
// malformed or unsupported content.
bool LoadModel(const std::string& path, Model* model, std::string* error);
bool ParseModel(const std::vector<uint8_t>& bytes, Model* model, std::string* error);

float HalfToFloat(uint16_t half);

}  // namespace tflite_file
