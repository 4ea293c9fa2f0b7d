// The architecture the three converted networks must fit: one row per layer,
// every field of the layer record except the texel indices, which follow from
// packing the weights. The converter checks each graph against these rows and
// the tests check the committed layer tables against them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "net/layer_record.h"

struct NetworkTable {
    std::string name;          // "face_detector", "face_mesh", "segmentation"
    std::string modelFile;     // the MediaPipe model it is converted from
    int32_t inputWidth;
    int32_t inputHeight;
    int32_t texels;            // texels used by the packed weights
    int32_t atlasRows;
    std::vector<LayerRecord> rows;  // Base, Bias, Base2, Bias2, Alpha left 0
};

const NetworkTable& FaceDetectorTable();
const NetworkTable& FaceMeshTable();
const NetworkTable& SegmentationTable();

// The texel indices of every region when the layers are packed in table order
// from texel 0; answers the texel count. Fills Base..Alpha of rows.
int32_t PackRegions(std::vector<LayerRecord>* rows);

// Names of the record fields in order, for messages.
const char* LayerFieldName(int field);
