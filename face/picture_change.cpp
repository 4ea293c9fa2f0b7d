#include "face/picture_change.h"

#include <cstdio>

#include "face/face_frame.h"
#include "face/face_pass.h"
#include "glsl_sources.h"
#include "gpu/gl.h"
#include "gpu/scoped_keep.h"

namespace {

constexpr int32_t kRowCountBytes = kGridRows * 4 * sizeof(float);  // 576

bool Signalled(void* fence) {
    const GLenum status = glClientWaitSync(static_cast<GLsync>(fence), GL_SYNC_FLUSH_COMMANDS_BIT, 0);
    return status == GL_ALREADY_SIGNALED || status == GL_CONDITION_SATISFIED;
}

}  // namespace

std::string PictureGridConstants() {
    char text[160];
    std::snprintf(text, sizeof(text), "const int kGridCols = %d;\nconst int kGridRows = %d;\nconst int kHistoryBits = %d;\n",
                  kGridCols, kGridRows, kHistoryBits);
    return text;
}

bool PictureChange::Create() {
    Release();
    const ShaderSource vertex = ScreenQuadVertexSource();
    const std::string constants = PictureGridConstants();
    bool ok = gridProgram_.Create(vertex, FacePicturePrelude() + ShaderSource({constants.c_str(), glsl::face_picture_grid,
                                                             glsl::face_picture_grid_pass})) &&
              repeatProgram_.Create(vertex, FacePicturePrelude() + ShaderSource({constants.c_str(), glsl::face_repeat_history})) &&
              meansProgram_.Create(vertex, FacePicturePrelude() + ShaderSource({constants.c_str(), glsl::face_block_means})) &&
              compareProgram_.Create(vertex, FacePicturePrelude() + ShaderSource({constants.c_str(), glsl::face_block_compare})) &&
              leadsProgram_.Create(vertex, FacePicturePrelude() + ShaderSource({constants.c_str(), glsl::face_picture_grid,
                                                              glsl::face_picture_leads}));
    for (int32_t i = 0; i < 2 && ok; ++i)
        ok = grid_[i].Create(kGridCols + 1, kGridRows, GL_RGBA32F, false, 1) &&
             hist_[i].Create(1, 1, GL_RGBA32F, false, 1);
    ok = ok && meansCurrent_.Create(kGridCols, kGridRows, GL_RGBA32F, false, 1) &&
         meansReference_.Create(kGridCols, kGridRows, GL_RGBA32F, false, 1) &&
         rowCounts_.Create(kGridRows, 1, GL_RGBA32F, false, 1);
    if (ok) {
        const ScopedKeep keep(kKeepPackBuffer);
        for (ReadbackSlot& slot : ring_) {
            glGenBuffers(1, &slot.buffer);
            if (slot.buffer == 0) {
                ok = false;
                break;
            }
            glBindBuffer(GL_PIXEL_PACK_BUFFER, slot.buffer);
            glBufferData(GL_PIXEL_PACK_BUFFER, kRowCountBytes, nullptr, GL_STREAM_READ);
        }
    }
    if (!ok) Release();
    return ok;
}

void PictureChange::Release() {
    ReleaseFences();
    for (ReadbackSlot& slot : ring_) {
        if (slot.buffer != 0) glDeleteBuffers(1, &slot.buffer);
        slot = ReadbackSlot{};
    }
    for (int32_t i = 0; i < 2; ++i) {
        grid_[i].Release();
        hist_[i].Release();
    }
    meansCurrent_.Release();
    meansReference_.Release();
    rowCounts_.Release();
    gridProgram_.Release();
    repeatProgram_.Release();
    meansProgram_.Release();
    compareProgram_.Release();
    leadsProgram_.Release();
    current_ = 0;
    referenceValid_ = moved_ = false;
    stillReadings_ = 0;
    tilePassCountdown_ = 0;
    referenceSignature_ = -1;
    writeIndex_ = 0;
    prediction_.Clear();
}

void PictureChange::GridAndRepeat(const FaceFrame& frame, bool prevOk) {
    const int32_t previous = current_ ^ 1;
    {
        FacePass pass(gridProgram_, {frame.host, grid_[previous].Texture()});
        pass.Picture(frame);
        pass.Int("Prev", 1);
        pass.Draw(grid_[current_], kGridCols + 1, kGridRows, *frame.quad);
    }
    {
        FacePass pass(repeatProgram_, {frame.host, grid_[current_].Texture(), hist_[previous].Texture()});
        pass.Picture(frame);
        pass.Int("Grid", 1);
        pass.Int("Hist", 2);
        pass.Int("PrevOk", prevOk ? 1 : 0);
        pass.Draw(hist_[current_], 1, 1, *frame.quad);
    }
}

void PictureChange::Leads(const FaceFrame& frame, const RenderTarget& target, uint32_t previous,
                          const uint32_t* leadGrids, int32_t count) const {
    count = count < 0 ? 0 : (count > kLeadsMax ? kLeadsMax : count);
    FacePass pass(leadsProgram_, {frame.host, previous, count > 0 ? leadGrids[0] : 0u, count > 1 ? leadGrids[1] : 0u,
                                  count > 2 ? leadGrids[2] : 0u, count > 3 ? leadGrids[3] : 0u,
                                  count > 4 ? leadGrids[4] : 0u, count > 5 ? leadGrids[5] : 0u,
                                  count > 6 ? leadGrids[6] : 0u, count > 7 ? leadGrids[7] : 0u});
    pass.Picture(frame);
    pass.Int("Prev", 1);
    pass.Int("Lead0", 2);
    pass.Int("Lead1", 3);
    pass.Int("Lead2", 4);
    pass.Int("Lead3", 5);
    pass.Int("Lead4", 6);
    pass.Int("Lead5", 7);
    pass.Int("Lead6", 8);
    pass.Int("Lead7", 9);
    pass.Int("N", count);
    pass.Draw(target, kLeadsWidth, kGridRows, *frame.quad);
}

void PictureChange::ReleaseFences() {
    for (ReadbackSlot& slot : ring_) {
        if (slot.fence != nullptr) glDeleteSync(static_cast<GLsync>(slot.fence));
        slot.fence = nullptr;
    }
}

void PictureChange::CaptureReference(const FaceFrame& frame) {
    {
        FacePass pass(meansProgram_, {frame.host});
        pass.Picture(frame);
        pass.Draw(meansReference_, kGridCols, kGridRows, *frame.quad);
    }
    ReleaseFences();
    generation_ += 1;
    referenceValid_ = true;
    moved_ = false;
}

void PictureChange::UpdateReference(int32_t signature, int32_t rounds) {
    if (referenceValid_ && !moved_ && referenceSignature_ == signature) {
        if (tilePassCountdown_ > 0) tilePassCountdown_ -= 1;
        return;
    }
    referenceSignature_ = signature;
    tilePassCountdown_ = rounds - 1;
}

void PictureChange::CompareWithReference(const FaceFrame& frame) {
    {
        FacePass pass(meansProgram_, {frame.host});
        pass.Picture(frame);
        pass.Draw(meansCurrent_, kGridCols, kGridRows, *frame.quad);
    }
    if (!referenceValid_) return;
    {
        FacePass pass(compareProgram_, {meansCurrent_.Texture(), meansReference_.Texture()});
        pass.Int("Cur", 0);
        pass.Int("Ref", 1);
        pass.Float("Thr", kStillThreshold);
        pass.Draw(rowCounts_, kGridRows, 1, *frame.quad);
    }
    ReadbackSlot& slot = ring_[writeIndex_];
    if (slot.fence != nullptr) return;
    QueueTargetReads(slot.buffer, {{&rowCounts_, 0, 0, kGridRows, 1, 0}}, &slot.fence);
    slot.generation = generation_;
    writeIndex_ = (writeIndex_ + 1) % 3;
}

void PictureChange::PollStillCheck() {
    for (int32_t i = 0; i < 3; ++i) {
        ReadbackSlot& slot = ring_[(writeIndex_ + i) % 3];
        if (slot.fence == nullptr) continue;
        if (!Signalled(slot.fence)) break;
        float counts[kGridRows * 4];
        float sum = 0.f;
        const void* mapped = nullptr;
        {
            const ScopedKeep keep(kKeepPackBuffer);
            glBindBuffer(GL_PIXEL_PACK_BUFFER, slot.buffer);
            mapped = glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, kRowCountBytes, GL_MAP_READ_BIT);
            if (mapped != nullptr) {
                const float* values = static_cast<const float*>(mapped);
                for (int32_t y = 0; y < kGridRows; ++y) counts[y] = values[4 * y];
                glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
                for (int32_t y = 0; y < kGridRows; ++y) sum += counts[y];
            }
        }
        glDeleteSync(static_cast<GLsync>(slot.fence));
        slot.fence = nullptr;
        if (slot.generation != generation_) continue;
        if (mapped != nullptr && sum < float(kStillMovedSamples)) {
            stillReadings_ += 1;
        } else {
            moved_ = true;
            stillReadings_ = 0;
        }
    }
}

void PictureChange::RestartStillCheck() {
    ReleaseFences();
    generation_ += 1;
    referenceValid_ = moved_ = false;
    stillReadings_ = 0;
    tilePassCountdown_ = 0;
}
