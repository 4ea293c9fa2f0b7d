// The three converted networks as constant data of the library: layer table,
// half-float weight blob (an RGBA16F texture 1024 texels wide) and shapes.
#pragma once
#include <cstddef>
#include <cstdint>

#include "net/layer_record.h"

struct ModelData {
    const LayerRecord* layers;
    int32_t layerCount;
    const uint8_t* blob;   // atlasRows * 1024 texels * 8 bytes
    size_t blobBytes;
    int32_t atlasRows;
    int32_t inputWidth;
    int32_t inputHeight;
};

const ModelData& FaceDetectorModel();
const ModelData& FaceMeshModel();
const ModelData& SegmentationModel();
