// Reads the instance's face tables back synchronously: fine for a diagnostic
// a host asks for now and then (the frames themselves never wait for a read).
#include "plugin/face_records.h"

#include <vector>

#include "face/face_table_layout.h"
#include "gpu/gl.h"
#include "gpu/scoped_keep.h"
#include "plugin/velvora.h"

// Copies the tracker's three table textures into memory and unpacks them into one record per face
// slot. WriteFaceRecords checks the instance and the record size, reads each table once, then
// fills all slots from that single reading. The assertions tie the constants a host sees to the
// tracker's own; if they differed, the loops could run past the record arrays or leave part of
// them unfilled.
static_assert(kFaceRecordSlots == kFaceSlots, "a record per face slot");
static_assert(kFaceRecordLandmarks == kLandmarkCount, "a record holds every landmark");

namespace {

// width x height texels of a table texture, row y = slot; zeros while the
// table does not exist.
std::vector<float> ReadTable(uint32_t texture, int width, int height) {
    // Four floats a texel. The cast comes first so that the whole product is computed as size_t.
    std::vector<float> texels(static_cast<size_t>(width) * height * 4, 0.f);
    if (texture == 0) return texels;
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_FLOAT, texels.data());
    // Deleting the bound framebuffer sets the read binding back to 0; the ScopedKeep in
    // WriteFaceRecords restores the host's.
    glDeleteFramebuffers(1, &framebuffer);
    return texels;
}

// All reading happens in the constructor, which needs the GL context current. The accessors only
// index memory, without range checks, and their pointers last as long as this object.
class Tables {
public:
    explicit Tables(const FaceTracker& tracker)
        : face_(ReadTable(tracker.FaceTexture(), FaceCol::kWidth, kFaceSlots)),
          pose_(ReadTable(tracker.PoseTexture(), PoseCol::kWidth, kFaceSlots)),
          landmarks_(ReadTable(tracker.LandmarkTexture(), kLandmarkCount, kFaceSlots)) {}

    const float* Face(int column, int slot) const { return &face_[(slot * FaceCol::kWidth + column) * 4]; }
    const float* Pose(int column, int slot) const { return &pose_[(slot * PoseCol::kWidth + column) * 4]; }
    // Landmark 2 of slot 1 starts at float (1 * 468 + 2) * 4 = 1880.
    const float* Landmark(int i, int slot) const { return &landmarks_[(slot * kLandmarkCount + i) * 4]; }

private:
    std::vector<float> face_, pose_, landmarks_;
};

void Copy(const float* from, int count, float* to) {
    for (int i = 0; i < count; ++i) to[i] = from[i];
}

FaceRecord RecordOf(const Tables& t, int slot) {
    FaceRecord r;
    const float* state = t.Face(FaceCol::kState, slot);
    r.active = state[0] > 0.5f ? 1 : 0;
    // The fourth state value has two meanings. With the first at 1, a fourth of 1 gives fresh = 1
    // and endReason = 0; with the first at 0, a fourth of 3 gives ended = 1 and endReason = 3.
    r.ended = r.active == 0 && state[3] > 0.5f ? 1 : 0;
    r.presence = state[1];
    r.age = state[2];
    r.endReason = r.ended != 0 ? state[3] : 0.f;
    r.fresh = r.active != 0 && state[3] > 0.5f ? 1 : 0;
    r.trust = t.Face(FaceCol::kTrust, slot)[0];
    r.speed = t.Face(FaceCol::kMotion, slot)[0];
    r.opacity = t.Face(FaceCol::kMotion, slot)[1];
    r.weakCount = t.Face(FaceCol::kChecks, slot)[3];
    Copy(t.Face(FaceCol::kEyes, slot), 4, r.eyes);
    Copy(t.Face(FaceCol::kTile, slot), 4, r.tile);
    Copy(t.Face(FaceCol::kNextCrop, slot), 4, r.crop);
    r.poseValid = t.Pose(PoseCol::kState, slot)[1] > 0.5f ? 1 : 0;
    // Each row holds three rotation values and one extra: scale in row 0, then x and y of the
    // translation. Its z comes from the kDepthVel column.
    const float* rows[3] = {t.Pose(PoseCol::kRow0, slot), t.Pose(PoseCol::kRow1, slot), t.Pose(PoseCol::kRow2, slot)};
    for (int i = 0; i < 3; ++i) Copy(rows[i], 3, r.rotation[i]);
    r.scale = rows[0][3];
    r.translation[0] = rows[1][3];
    r.translation[1] = rows[2][3];
    r.translation[2] = t.Pose(PoseCol::kDepthVel, slot)[0];
    for (int i = 0; i < kLandmarkCount; ++i) Copy(t.Landmark(i, slot), 4, r.landmarks[i]);
    return r;
}

}  // namespace

bool WriteFaceRecords(CFFGLPlugin* instance, FaceRecords* records) {
    const auto* velvora = dynamic_cast<const Velvora*>(instance);
    // The size is checked before anything is written, so a caller built with another layout gets
    // false and its buffer stays untouched.
    if (velvora == nullptr || records == nullptr || records->size != sizeof(FaceRecords)) return false;
    const ScopedKeep hostState(kKeepHostState);  // the read framebuffer and pixel-store settings come back
    const Tables tables(velvora->Tracker());
    for (int slot = 0; slot < kFaceSlots; ++slot) records->slots[slot] = RecordOf(tables, slot);
    return true;
}
