/*
 * Draws a comparison of this instance's picture with other instances' grids and fetches the
 * outcome without stalling the render thread. Compare makes the resources on first use, has the
 * tracker draw the leads table, reduces it and queues a read-back in the ring. Collect, in a later
 * call, takes the finished read-backs out again and frees their slots. A slot's fence is the
 * shared mark: null means free, anything else means a read-back is pending.
 */
#include "plugin/twin_match.h"

#include <cstring>

#include "face/face_tracker.h"
#include "face/picture_change.h"
#include "glsl_sources.h"
#include "gpu/gl.h"
#include "gpu/pass.h"
#include "gpu/scoped_keep.h"
#include "plugin/frame_input.h"

namespace {
constexpr int32_t kReadbackBytes = kMatchTexels * 4 * sizeof(float);  // 80

// The zero timeout makes this a poll. The flush bit sends the fence to the GPU, without which it
// might never signal.
bool Signalled(void* fence) {
    const GLenum status = glClientWaitSync(static_cast<GLsync>(fence), GL_SYNC_FLUSH_COMMANDS_BIT, 0);
    return status == GL_ALREADY_SIGNALED || status == GL_CONDITION_SATISFIED;
}
}  // namespace

bool TwinMatch::CreateProgram() {
    return program_.Create(ScreenQuadVertexSource(), ShaderSource(PictureGridConstants()) + glsl::plugin_match_reduction);
}

void TwinMatch::ReleaseProgram() { program_.Release(); }

bool TwinMatch::MakeResources() {
    // The reduction target stands for the whole set, because a failure further down releases
    // everything again and the next call starts from nothing.
    if (reduction_.Exists()) return true;
    bool ok = grids_[0].Create(kLeadsWidth, kGridRows, GL_RGBA32F, false, 1) &&
              grids_[1].Create(kLeadsWidth, kGridRows, GL_RGBA32F, false, 1) &&
              reduction_.Create(kMatchTexels, 1, GL_RGBA32F, false, 1) && quad_.Create();
    if (ok) {
        const ScopedKeep keep(kKeepPackBuffer);
        glGenBuffers(3, buffers_);
        for (uint32_t buffer : buffers_) {
            ok = ok && buffer != 0;
            if (buffer == 0) continue;
            glBindBuffer(GL_PIXEL_PACK_BUFFER, buffer);
            glBufferData(GL_PIXEL_PACK_BUFFER, kReadbackBytes, nullptr, GL_STREAM_READ);
        }
    }
    if (!ok) Release();
    return ok;
}

// Drops pending read-backs along with their fences, so those comparisons are never reported. Needs
// the GL context that made the objects to be current.
void TwinMatch::Release() {
    for (Slot& slot : slots_) {
        if (slot.fence != nullptr) glDeleteSync(static_cast<GLsync>(slot.fence));
        slot = Slot{};
    }
    for (uint32_t& buffer : buffers_) {
        if (buffer != 0) glDeleteBuffers(1, &buffer);
        buffer = 0;
    }
    grids_[0].Release();
    grids_[1].Release();
    reduction_.Release();
    quad_.Release();
    ring_ = 0;
    lastGrid_ = 0;
}

// True means the comparison was drawn, not that its read-back was queued. ids and grids must both
// hold count entries in the same order, as a reading's k-th figures belong to its k-th id.
bool TwinMatch::Compare(const FaceTracker& tracker, const FrameInput& input, const uint32_t* grids,
                        const uint32_t* ids, int32_t count, MatchFlags flags) {
    if (count < 1) return false;
    if (count > 8) count = 8;
    if (!program_.Id() || !MakeResources()) return false;
    const ScopedKeep keep(kKeepTarget);
    // The two grids take turns: the previous frame's is read while the other is drawn, since a
    // texture can't safely be both source and target of one pass.
    const int32_t target = lastGrid_ ^ 1;
    tracker.CompareLeads(input.texture, input.maxUV, input.width, input.height, grids_[target],
                         grids_[lastGrid_].Texture(), grids, count);
    lastGrid_ = target;
    {
        Pass pass(program_, {{"Grid", grids_[target].Texture()}});
        pass.Draw(reduction_, kMatchTexels, 1, quad_);
    }
    Slot& slot = slots_[ring_];
    // With all three read-backs still pending this frame's is skipped and ring_ stays put; the
    // reduction texture is current all the same.
    if (slot.fence == nullptr) {
        QueueTargetReads(buffers_[ring_], {{&reduction_, 0, 0, kMatchTexels, 1, 0}}, &slot.fence);
        std::memcpy(slot.ids, ids, sizeof(uint32_t) * size_t(count));
        slot.count = count;
        slot.flags = flags;
        ring_ = (ring_ + 1) % 3;
    }
    return true;
}

int32_t TwinMatch::Collect(MatchReading out[3]) {
    int32_t n = 0;
    for (int32_t i = 0; i < 3; ++i) {
        // ring_ is the next slot to fill, so with all three pending it is also the oldest: ring_
        // at 1 gives the order 1, 2, 0.
        const int32_t index = (ring_ + i) % 3;
        Slot& slot = slots_[index];
        if (slot.fence == nullptr) continue;
        // Later slots are newer, so going on past an unfinished one could hand out readings out of
        // order.
        if (!Signalled(slot.fence)) break;
        MatchReading& reading = out[n++];
        reading = MatchReading{};
        const ScopedKeep keep(kKeepPackBuffer);
        glBindBuffer(GL_PIXEL_PACK_BUFFER, buffers_[index]);
        const void* mapped = glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, kReadbackBytes, GL_MAP_READ_BIT);
        if (mapped != nullptr) {
            std::memcpy(reading.texels, mapped, kReadbackBytes);
            glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
            reading.mapped = true;
        } else {
            // Unreadable: every compared picture counts as wholly different.
            for (int32_t k = 0; k < 8; ++k) {
                // Same layout as MatchReading's accessors: k = 5 lands in texels[1][1] and
                // texels[4][1].
                reading.texels[k / 4][k % 4] = 1.f;
                reading.texels[3 + k / 4][k % 4] = float(kGridCols * kGridRows);
            }
            reading.texels[2][0] = 1.f;
        }
        glDeleteSync(static_cast<GLsync>(slot.fence));
        std::memcpy(reading.ids, slot.ids, sizeof(slot.ids));
        reading.count = slot.count;
        reading.followerCheck = slot.flags.followerCheck;
        reading.faceMode = slot.flags.faceMode;
        reading.guard = slot.flags.guard;
        slot = Slot{};
    }
    return n;
}
