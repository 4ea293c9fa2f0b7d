// The static triangle mesh the face region raster draws once per face: the
// canonical face, a soft ring around it and a fan over the open inner mouth,
// read from the built-in data/face_mesh.bin (see tools/make_face_mesh.py).
#pragma once
#include <cstdint>

class FaceMesh {
public:
    static constexpr int32_t kVertices = 505;
    static constexpr int32_t kIndices = 2970;
    static constexpr int32_t kFaceAndRingIndices = 2910;  // drawn with the depth test
    static constexpr int32_t kMouthIndices = 60;          // the inner-mouth fan after them
    static constexpr int32_t kMouthByteOffset = 2 * kFaceAndRingIndices;

    // The vertex array with both buffers and an empty vertex array for
    // attribute-less instanced quads; false leaves nothing behind.
    bool Create();
    void Release();
    bool Ready() const { return meshArray_ != 0 && emptyArray_ != 0; }

    uint32_t MeshArray() const { return meshArray_; }
    uint32_t EmptyArray() const { return emptyArray_; }

private:
    uint32_t meshArray_ = 0;
    uint32_t vertexBuffer_ = 0;
    uint32_t indexBuffer_ = 0;
    uint32_t emptyArray_ = 0;
};

// The built-in mesh data, checked: nine floats per vertex, then the indices.
// nullptr when the data is malformed.
const float* FaceMeshVertices();
const uint16_t* FaceMeshIndices();
