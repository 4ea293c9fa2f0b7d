// Converts the three MediaPipe models fetched by tools/fetch_models.sh into the
// weight blobs and layer tables of data/, with the licence notice.
//
//   convert_models [model cache folder] [data folder]
//
// Defaults: tools/cache and data of the source tree. The output depends only on
// the model files, so a second run reproduces the committed files exactly.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "tools/model_converter.h"
#include "tools/network_tables.h"
#include "tools/tflite_model.h"

namespace {

// Ends by announcing the licence text, which main appends. The package versions are plain text, so
// they must be updated by hand when other models are fetched.
const char* const kNotice =
    "The weights in face_detector_weights.bin, face_mesh_weights.bin and\n"
    "segmentation_weights.bin (and the layer shapes in the matching *_layers.bin\n"
    "files) are converted from models published by the MediaPipe Authors under\n"
    "the Apache License, Version 2.0:\n"
    "\n"
    "- face_detection_short_range.tflite from the npm package\n"
    "  @mediapipe/face_detection 0.4.1657300184\n"
    "- face_landmark.tflite from the npm package @mediapipe/face_mesh\n"
    "  0.4.1657299874 (inside face_mesh_solution_packed_assets.data)\n"
    "- selfie_segmentation_landscape.tflite from the npm package\n"
    "  @mediapipe/selfie_segmentation 0.1.1675465747\n"
    "\n"
    "Changes: the float16 weights are reordered into the texel layout of the\n"
    "network engine's weight atlas (values unchanged) and the graphs are\n"
    "rewritten as layer tables; tools/convert_models.cpp does the conversion.\n"
    "\n"
    "Copyright The MediaPipe Authors.\n"
    "\n"
    "Licensed under the Apache License, Version 2.0 (the \"License\");\n"
    "you may not use these files except in compliance with the License.\n"
    "Unless required by applicable law or agreed to in writing, software\n"
    "distributed under the License is distributed on an \"AS IS\" BASIS,\n"
    "WITHOUT WARRANTIES OR CONDITIONS OF ANY KIND, either express or implied.\n"
    "See the License for the specific language governing permissions and\n"
    "limitations under the License. The License follows.\n"
    "\n";

// A failed open puts the stream in a failed state and the write then does nothing, so the single
// check at the end covers both. An existing file is replaced.
bool WriteFile(const std::string& path, const void* data, size_t bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(bytes));
    return static_cast<bool>(out);
}

// Binary mode keeps line endings as they are, so the licence is copied byte for byte on every
// platform.
bool ReadText(const std::string& path, std::string* text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    text->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

}  // namespace

// Each network is loaded, converted, checked and written before the next one starts. A failure
// ends the run with 1 and leaves the files of the networks before it already written.
int main(int argc, char** argv) {
    const std::string source = VELVORA_SOURCE_DIR;
    const std::string cache = argc > 1 ? argv[1] : source + "/tools/cache";
    const std::string data = argc > 2 ? argv[2] : source + "/data";

    // The table supplies everything specific to a network: the model's file name, the stem of the
    // output names and the layout the graph has to match.
    for (const NetworkTable* table : {&FaceDetectorTable(), &FaceMeshTable(), &SegmentationTable()}) {
        const std::string modelPath = cache + "/" + table->modelFile;
        tflite_file::Model model;
        std::string error;
        if (!tflite_file::LoadModel(modelPath, &model, &error)) {
            std::fprintf(stderr, "convert_models: %s\n(run tools/fetch_models.sh first)\n", error.c_str());
            return 1;
        }
        ConvertedNetwork net;
        if (!ConvertNetwork(model, *table, &net, &error)) {
            std::fprintf(stderr, "convert_models: %s does not fit the %s table:\n%s\n", table->modelFile.c_str(),
                         table->name.c_str(), error.c_str());
            return 1;
        }
        // ConvertNetwork compares the layers but leaves out their texel positions. Comparing the
        // totals here catches a packing that no longer agrees with the table, before any file of
        // this network is replaced.
        if (net.texels != table->texels || net.atlasRows != table->atlasRows) {
            std::fprintf(stderr, "convert_models: %s packs into %d texels (%d rows), expected %d (%d rows)\n",
                         table->name.c_str(), net.texels, net.atlasRows, table->texels, table->atlasRows);
            return 1;
        }
        const std::string weights = data + "/" + table->name + "_weights.bin";
        const std::string layers = data + "/" + table->name + "_layers.bin";
        // The layer records are written exactly as they lie in memory. A change to the fields of
        // LayerRecord, or to their order, therefore changes the file format, and whatever reads
        // the file has to change with it.
        if (!WriteFile(weights, net.blob.data(), net.blob.size()) ||
            !WriteFile(layers, net.layers.data(), net.layers.size() * sizeof(LayerRecord))) {
            std::fprintf(stderr, "convert_models: cannot write %s\n", weights.c_str());
            return 1;
        }
        std::printf("%s: %zu layers, %d texels, %d atlas rows, %zu bytes\n", table->name.c_str(), net.layers.size(),
                    net.texels, net.atlasRows, net.blob.size());
    }

    std::string license;
    if (!ReadText(source + "/tools/Apache-2.0.txt", &license)) {
        std::fprintf(stderr, "convert_models: cannot read tools/Apache-2.0.txt\n");
        return 1;
    }
    // The notice must come first, since its last sentence points to the licence after it. It is
    // written only once all three networks have been converted.
    const std::string notice = std::string(kNotice) + license;
    if (!WriteFile(data + "/LICENSE-mediapipe.txt", notice.data(), notice.size())) {
        std::fprintf(stderr, "convert_models: cannot write the licence notice\n");
        return 1;
    }
    return 0;
}
