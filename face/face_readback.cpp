// The fenced read-backs of the face AI: the 656-byte face record after every
// face frame and the 16-byte probe score. Both are polled with a zero timeout
// and consumed a frame or more after they were issued.
#include <cstddef>
#include <cstring>

#include "face/face_tracker.h"
#include "gpu/gl.h"
#include "gpu/scoped_keep.h"

namespace {

// True when the fence has signalled; never waits.
bool Signalled(void* fence) {
    const GLenum status = glClientWaitSync(static_cast<GLsync>(fence), GL_SYNC_FLUSH_COMMANDS_BIT, 0);
    return status == GL_ALREADY_SIGNALED || status == GL_CONDITION_SATISFIED;
}

void DeleteFence(void*& fence) {
    if (fence != nullptr) glDeleteSync(static_cast<GLsync>(fence));
    fence = nullptr;
}

// Copies size bytes of a pixel-pack buffer; false when it cannot be mapped.
bool ReadBuffer(uint32_t buffer, int32_t size, void* out) {
    const ScopedKeep keep(kKeepPackBuffer);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, buffer);
    const void* mapped = glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, size, GL_MAP_READ_BIT);
    if (mapped != nullptr) {
        std::memcpy(out, mapped, static_cast<size_t>(size));
        glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
    }
    return mapped != nullptr;
}


}  // namespace

void FaceTracker::DropProbe() {
    DeleteFence(probeFence_);
    probe_ = ProbePhase::kIdle;
}

void FaceTracker::DropFaceReadback() { DeleteFence(faceFence_); }

void FaceTracker::PollProbe() {
    if (probeFence_ == nullptr || !Signalled(probeFence_)) return;
    float best[4] = {0.f, 0.f, 0.f, 0.f};
    const bool mapped = ReadBuffer(probeBuffer_, sizeof(best), best);
    probe_ = mapped && best[0] > 0.f ? ProbePhase::kFound : ProbePhase::kIdle;
    DeleteFence(probeFence_);
}

void FaceTracker::PollFaceReadback() {
    if (faceFence_ == nullptr || !Signalled(faceFence_)) return;
    FaceReadback record;
    const bool mapped = ReadBuffer(faceBuffer_, sizeof(record), &record);
    DeleteFence(faceFence_);
    if (!mapped) return;  // dropped; the next face frame issues a new one

    const float perSecond = lastFps_ > 10.f ? lastFps_ : 10.f;
    int32_t count = 0, last = -1;
    bool weak = false, still = true, steady = true;
    for (int32_t b = 0; b < kFaceSlots; ++b) {
        const float* state = record.slots[b][0];   // column 1
        const float* motion = record.slots[b][3];  // column 4
        const float* checks = record.slots[b][4];  // column 5
        if (state[0] <= 0.5f) continue;
        count += 1;
        last = b;
        if (checks[3] > 0.5f) weak = true;
        const float v = motion[0] * perSecond;  // eye distances per second
        const bool faded = motion[1] < 0.99f;
        const bool isNew = state[3] >= 0.5f;
        const bool unsure = checks[1] >= 1.5f || state[1] < 0.5f;
        if (v < 0.2f) {
            if (faded || isNew) still = steady = false;
            else if (unsure) steady = false;
        } else {
            if (unsure || faded || isNew || v >= 4.f) still = steady = false;
            else still = false;
        }
    }
    allStill_ = still && count > 0;
    allSteady_ = steady && count > 0;
    change_.Prediction().Verify(record.hist, issuedReadbackFrame_, frameCounter_);
    if (count < faceCount_ || weak) lost_ = true;
    faceCount_ = count;
    lastActiveSlot_ = last;
    consumedReadbackFrame_ = issuedReadbackFrame_;
}

void FaceTracker::IssueFaceReadback() {
    QueueTargetReads(faceBuffer_,
                     {{&tables_.FaceCurrent(), FaceCol::kState, 0, 5, kFaceSlots, 0},
                      {&change_.Hist(change_.Current()), 0, 0, 1, 1, intptr_t(offsetof(FaceReadback, hist))}},
                     &faceFence_);
    issuedReadbackFrame_ = frameCounter_;
}

void FaceTracker::IssueProbeReadback() {
    DeleteFence(probeFence_);
    QueueTargetReads(probeBuffer_, {{&candidates_, 0, 0, 1, 1, 0}}, &probeFence_);
}
