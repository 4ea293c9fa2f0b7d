/*
 * Turns embedded byte ranges into ModelData descriptions, one per network. Each accessor builds
 * its description on the first call and returns the same object after that. No bytes are copied:
 * the pointers lead into the embedded arrays, which last as long as the program.
 */
#include "net/model_data.h"

#include "embedded_data.h"

namespace {

// The layer tables are embedded 16-byte aligned, so the bytes can be read as
// records in place.
ModelData Make(const unsigned char* layers, const unsigned char* layersEnd, const unsigned char* blob,
               const unsigned char* blobEnd, int32_t inputWidth, int32_t inputHeight) {
    ModelData model{};
    model.layers = reinterpret_cast<const LayerRecord*>(layers);
    // Division drops a trailing partial record: 250 bytes give 2 layers.
    model.layerCount = static_cast<int32_t>(static_cast<size_t>(layersEnd - layers) / sizeof(LayerRecord));
    model.blob = blob;
    model.blobBytes = static_cast<size_t>(blobEnd - blob);
    // A row takes 1024 texels of 8 bytes, 8192 bytes, so a blob of 81920 bytes gives 10 rows; a
    // partial last row is not counted.
    model.atlasRows = static_cast<int32_t>(model.blobBytes / (1024 * 8));
    model.inputWidth = inputWidth;
    model.inputHeight = inputHeight;
    return model;
}

}  // namespace

const ModelData& FaceDetectorModel() {
    static const ModelData model = Make(vlv_data_face_detector_layers, vlv_data_face_detector_layers_end,
                                        vlv_data_face_detector_weights, vlv_data_face_detector_weights_end, 128, 128);
    return model;
}

const ModelData& FaceMeshModel() {
    static const ModelData model = Make(vlv_data_face_mesh_layers, vlv_data_face_mesh_layers_end,
                                        vlv_data_face_mesh_weights, vlv_data_face_mesh_weights_end, 192, 192);
    return model;
}

const ModelData& SegmentationModel() {
    static const ModelData model = Make(vlv_data_segmentation_layers, vlv_data_segmentation_layers_end,
                                        vlv_data_segmentation_weights, vlv_data_segmentation_weights_end, 256, 144);
    return model;
}
