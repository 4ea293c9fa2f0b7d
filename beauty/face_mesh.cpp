/*
 * Checks the built-in mesh data and uploads it once into static buffers. The two accessors return
 * pointers into that data, so callers own nothing and must not free them. Create describes the
 * layout in a vertex array and also makes an empty one for draws without attributes.
 */
#include "beauty/face_mesh.h"

#include <cstring>

#include "embedded_data.h"
#include "gpu/gl.h"
#include "gpu/scoped_bindings.h"

namespace {

// The first 4 bytes are the "VFM1" tag and the next 8 the two counts; the last 4 are not read
// here.
constexpr size_t kHeaderBytes = 16;
// Four, two and three floats for attributes 0, 1 and 2, which makes a stride of 36 bytes.
constexpr size_t kVertexFloats = 9;

bool MeshDataValid() {
    const size_t size = static_cast<size_t>(vlv_data_face_mesh_end - vlv_data_face_mesh);
    // 16 + 505 * 36 + 2970 * 2 = 24136 bytes. The size is tested before the tag is read, so short
    // data is never read past its end.
    const size_t expected =
        kHeaderBytes + FaceMesh::kVertices * kVertexFloats * sizeof(float) + FaceMesh::kIndices * sizeof(uint16_t);
    if (size < expected || std::memcmp(vlv_data_face_mesh, "VFM1", 4) != 0) return false;
    uint32_t counts[2];
    std::memcpy(counts, vlv_data_face_mesh + 4, sizeof(counts));
    return counts[0] == uint32_t(FaceMesh::kVertices) && counts[1] == uint32_t(FaceMesh::kIndices);
}

}  // namespace

const float* FaceMeshVertices() {
    if (!MeshDataValid()) return nullptr;
    return reinterpret_cast<const float*>(vlv_data_face_mesh + kHeaderBytes);
}

const uint16_t* FaceMeshIndices() {
    if (!MeshDataValid()) return nullptr;
    return reinterpret_cast<const uint16_t*>(vlv_data_face_mesh + kHeaderBytes +
                                             FaceMesh::kVertices * kVertexFloats * sizeof(float));
}

bool FaceMesh::Create() {
    // Lets Create be called again without leaking the earlier objects.
    Release();
    const float* vertices = FaceMeshVertices();
    const uint16_t* indices = FaceMeshIndices();
    if (vertices == nullptr || indices == nullptr) return false;
    glGenVertexArrays(1, &meshArray_);
    glGenBuffers(1, &vertexBuffer_);
    glGenBuffers(1, &indexBuffer_);
    glGenVertexArrays(1, &emptyArray_);
    if (meshArray_ == 0 || vertexBuffer_ == 0 || indexBuffer_ == 0 || emptyArray_ == 0) {
        Release();
        return false;
    }
    const GLsizei stride = kVertexFloats * sizeof(float);
    {
        ScopedVAOBinding array(meshArray_);
        glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
        glBufferData(GL_ARRAY_BUFFER, kVertices * stride, vertices, GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, stride, nullptr);
        glEnableVertexAttribArray(1);
        // Byte offsets within a vertex: 16 skips four floats, and 24 below skips six.
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(16));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(24));
        // The element binding belongs to the vertex array and stays with it.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, kIndices * sizeof(uint16_t), indices, GL_STATIC_DRAW);
    }
    // The array-buffer binding is not vertex array state, so leaving the scope above does not
    // reset it.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return true;
}

// Zeroing the names makes a second call harmless and turns Ready() false.
void FaceMesh::Release() {
    if (vertexBuffer_ != 0) glDeleteBuffers(1, &vertexBuffer_);
    if (indexBuffer_ != 0) glDeleteBuffers(1, &indexBuffer_);
    if (meshArray_ != 0) glDeleteVertexArrays(1, &meshArray_);
    if (emptyArray_ != 0) glDeleteVertexArrays(1, &emptyArray_);
    vertexBuffer_ = indexBuffer_ = meshArray_ = emptyArray_ = 0;
}
