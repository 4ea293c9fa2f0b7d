/*
 * Parses the built-in face data once, derives its sizes and centres, and uploads its points as a
 * texture. The first call of Get builds the one instance, whose constructor checks the header
 * before it reads a record and marks the face valid at the very end. AcquireCanonTexture goes
 * through that instance and passes it to CreateCanonTexture by way of the shared cache, so a
 * malformed face gives no texture.
 */
#include "face/canonical_face.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "embedded_data.h"
#include "face/face_tables.h"
#include "gpu/gl.h"
#include "gpu/scoped_keep.h"
#include "gpu/shared_texture_cache.h"

namespace {

// Builds the value from bytes, lowest first, so neither the alignment of p nor the machine's byte
// order matters: 2, 1, 0, 0 gives 258.
uint32_t ReadU32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

float Distance(const CanonVec3& a, const CanonVec3& b) {
    const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));
}

CanonVec3 Lerp(const CanonVec3& a, const CanonVec3& b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

uint32_t CreateCanonTexture(const void* argument) {
    const CanonicalFace& canon = *static_cast<const CanonicalFace*>(argument);
    std::vector<float> texels(4 * CanonicalFace::kPoints, 0.f);
    // The fourth component of each texel keeps the 0 it was filled with.
    for (int32_t i = 0; i < CanonicalFace::kPoints; ++i) {
        texels[4 * i + 0] = canon.Point(i).x;
        texels[4 * i + 1] = canon.Point(i).y;
        texels[4 * i + 2] = canon.Point(i).z;
    }
    const ScopedKeep keep(kKeepTexture2D);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    if (texture == 0) return 0;
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, CanonicalFace::kPoints, 1, 0, GL_RGBA, GL_FLOAT, texels.data());
    // There is one mip level, and the default minifying filter expects a full chain, which would
    // leave the texture incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return texture;
}

}  // namespace

const CanonicalFace& CanonicalFace::Get() {
    // Destroyed when the library unloads; nothing uses it from a destructor.
    static const CanonicalFace face;
    return face;
}

const void* CanonicalFace::TextureKey() { return vlv_data_canonical_face; }

CanonicalFace::CanonicalFace() {
    const unsigned char* data = vlv_data_canonical_face;
    const size_t size = static_cast<size_t>(vlv_data_canonical_face_end - vlv_data_canonical_face);
    // 16 header bytes, 468 records of 20 bytes and 898 triangles of 6 bytes make 14764. The
    // triangles count towards the size but are not read here.
    const size_t expected = 16 + kPoints * 5 * 4 + kTriangles * 3 * 2;
    // The size test comes first so that the header reads stay inside the data. On a mismatch the
    // constructor leaves early with valid_ false and the derived constants at their zero defaults.
    if (size < expected || std::memcmp(data, "VCF1", 4) != 0 || ReadU32(data + 4) != kPoints ||
        ReadU32(data + 8) != kTriangles)
        return;
    const unsigned char* p = data + 16;
    for (int32_t i = 0; i < kPoints; ++i) {
        float v[5];
        std::memcpy(v, p + 20 * i, sizeof(v));
        points_[i] = {v[0], v[1], v[2]};
        uv_[i][0] = v[3];
        uv_[i][1] = v[4];
    }

    // Summed in double, so that adding 468 floats loses little precision.
    double sum[3] = {0, 0, 0};
    for (const CanonVec3& q : points_) {
        sum[0] += q.x;
        sum[1] += q.y;
        sum[2] += q.z;
    }
    mean = {static_cast<float>(sum[0] / kPoints), static_cast<float>(sum[1] / kPoints),
            static_cast<float>(sum[2] / kPoints)};
    double var = 0;
    for (const CanonVec3& q : points_) {
        const double dx = q.x - mean.x, dy = q.y - mean.y, dz = q.z - mean.z;
        var += dx * dx + dy * dy + dz * dz;
    }
    variance = static_cast<float>(var);
    eyeDistance = Distance(points_[33], points_[263]);
    faceHeight = Distance(points_[10], points_[152]);
    eyeCentre = Lerp(points_[33], points_[263], 0.5f);
    tileCentre = Lerp(points_[168], points_[152], 0.55f);
    for (int32_t k = 0; k < kPatternPointCount; ++k) patternX[k] = points_[kPatternPoints[k]].x;
    valid_ = true;
}

uint32_t AcquireCanonTexture() {
    const CanonicalFace& canon = CanonicalFace::Get();
    // Nothing was acquired on this path, so the caller owes no release.
    if (!canon.Valid()) return 0;
    return AcquireShared(CanonicalFace::TextureKey(), CreateCanonTexture, &canon);
}

void ReleaseCanonTexture() { ReleaseShared(CanonicalFace::TextureKey()); }
