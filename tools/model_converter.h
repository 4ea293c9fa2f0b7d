// Converts a MediaPipe TFLite graph into the engine's layer table and weight
// blob: maps the operators onto layer rows, checks every row against the
// network's table, reorders the kernels into the atlas regions and rounds to
// binary16.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "net/layer_record.h"
#include "tools/network_tables.h"
#include "tools/tflite_model.h"

struct ConvertedNetwork {
    std::vector<LayerRecord> layers;
    std::vector<uint8_t> blob;    // atlasRows * 1024 texels * 4 binary16, little-endian
    int32_t texels = 0;
    int32_t atlasRows = 0;
    // For each layer, the graph tensor that holds the same values as its
    // output (for a row sum: the mean the following pooled dense layer reads).
    std::vector<std::string> outputTensors;
};

// False with a message naming the operator or row when the graph does not fit.
bool ConvertNetwork(const tflite_file::Model& model, const NetworkTable& table, ConvertedNetwork* out,
                    std::string* error);

// Rounds to the nearest binary16 (ties to even), as stored in the blob.
uint16_t FloatToHalf(float value);
