// An independent CPU execution of a TFLite graph: every operator in float32,
// straight from the .tflite file, so that the tests compare the GPU networks
// with the original models and not with our own converted tables and blobs.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/tflite_model.h"

class TfliteReference {
public:
    // False with a message when the file cannot be read or uses an operator
    // the reference does not execute.
    bool Load(const std::string& path, std::string* error);

    // Runs the whole graph on one NHWC input (batch 1); keeps every tensor.
    void Run(const std::vector<float>& input);

    // Values of a tensor after Run, NHWC order; empty for an unknown name.
    const std::vector<float>& Values(const std::string& tensorName) const;
    std::vector<int32_t> Shape(const std::string& tensorName) const;
    const tflite_file::Model& Model() const { return model_; }

private:
    void Execute(const tflite_file::Operator& op);

    tflite_file::Model model_;
    std::vector<std::vector<float>> values_;
};

// Where tools/fetch_models.sh leaves the model files.
std::string ModelCachePath(const std::string& file);
