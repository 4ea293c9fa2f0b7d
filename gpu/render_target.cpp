/*
 * Creates, clears, copies, reads back and frees framebuffers with their colour textures. A GL name
 * of 0 means absent throughout, which lets Release clean up a half-built target and be called
 * again on an empty one. Create is the base that CreateSharing builds on, and moves pass the names
 * on through TakeFrom. Bindings changed along the way are restored by ScopedKeep objects, so the
 * calls need a current context but leave the caller's framebuffer bindings as they were.
 */
#include "gpu/render_target.h"

#include "gpu/gl.h"
#include "gpu/pass_cost.h"
#include "gpu/pass_counter.h"
#include "gpu/scoped_keep.h"

namespace {
const GLenum kDrawBuffers[4] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1, GL_COLOR_ATTACHMENT2,
                                GL_COLOR_ATTACHMENT3};
}

bool RenderTarget::Create(int32_t w, int32_t h, uint32_t internalFormat, bool linear, int32_t attachments,
                          uint32_t depthRenderbuffer) {
    // Runs before the arguments are checked, so a failed call leaves the target empty rather than
    // with its former contents.
    Release();
    if (w <= 0 || h <= 0 || attachments < 1 || attachments > 4) return false;
    const GLint filter = linear ? GL_LINEAR : GL_NEAREST;
    bool made = true;
    {
        const ScopedKeep keep(kKeepTexture2D);
        for (int i = 0; i < attachments; ++i) {
            glGenTextures(1, &textures[i]);
            if (textures[i] == 0) {
                made = false;
                break;
            }
            glBindTexture(GL_TEXTURE_2D, textures[i]);
            glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internalFormat), w, h, 0, GL_RGBA, GL_FLOAT,
                         nullptr);
            // The textures have level 0 alone, and GL's default minifying filter expects mipmaps,
            // so without this they would be incomplete and could not be sampled.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        }
    }
    // Release deletes the textures made before the failure and skips the entries still 0.
    if (!made) {
        Release();
        return false;
    }

    glGenFramebuffers(1, &framebuffer);
    if (framebuffer == 0) {
        Release();
        return false;
    }
    bool complete = false;
    {
        // Made on the draw binding alone, which comes back: the caller's read
        // binding is never touched.
        const ScopedKeep keep(kKeepDrawFramebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
        for (int i = 0; i < attachments; ++i)
            glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, kDrawBuffers[i], GL_TEXTURE_2D, textures[i], 0);
        // A new framebuffer draws to attachment 0 only; this list is what lets shaders and clears
        // reach the others.
        glDrawBuffers(attachments, kDrawBuffers);
        if (depthRenderbuffer != 0)
            glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthRenderbuffer);
        complete = glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    if (!complete) {
        Release();
        return false;
    }
    width = w;
    height = h;
    count = attachments;
    // Storage allocated from a null pointer has undefined contents. Clear loops over count, so the
    // fields above must be set first.
    Clear();
    return true;
}

void RenderTarget::Clear() const {
    if (framebuffer == 0) return;
    const ScopedKeep keep(kKeepDrawFramebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
    const GLfloat zero[4] = {0.f, 0.f, 0.f, 0.f};
    for (int i = 0; i < count; ++i) glClearBufferfv(GL_COLOR, i, zero);
    // Measures the bound draw framebuffer, so it has to run before keep restores the caller's.
    PassCostClear();
}

// With a pack buffer bound, glReadPixels takes its last argument as a byte offset into that
// buffer. Each texel is four floats, so a 2 x 3 rectangle takes 96 bytes under default pack
// settings, and the buffer must already have room for every read.
bool QueueTargetReads(uint32_t buffer, std::initializer_list<TargetRead> reads, void** fence) {
    const ScopedKeep keep(kKeepReadFramebuffer | kKeepPackBuffer);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, buffer);
    for (const TargetRead& read : reads) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, read.target->framebuffer);
        glReadBuffer(GL_COLOR_ATTACHMENT0);
        glReadPixels(read.x, read.y, read.width, read.height, GL_RGBA, GL_FLOAT,
                     reinterpret_cast<void*>(read.offset));
    }
    *fence = reinterpret_cast<void*>(glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0));
    // False means that no fence was made; the reads were still issued.
    return *fence != nullptr;
}

RenderTarget& RenderTarget::operator=(RenderTarget&& other) noexcept {
    // Without this test, assigning a target to itself would delete its own names.
    if (this != &other) {
        Release();
        TakeFrom(other);
    }
    return *this;
}

// Overwrites this target's names without deleting them, so it must be empty or released
// beforehand. Emptying the source leaves one owner, and borrowed moves too, so a shared texture is
// still not deleted here.
void RenderTarget::TakeFrom(RenderTarget& other) noexcept {
    framebuffer = other.framebuffer;
    for (int i = 0; i < 4; ++i) textures[i] = other.textures[i];
    width = other.width;
    height = other.height;
    count = other.count;
    borrowed = other.borrowed;
    other.borrowed = 0;
    other.framebuffer = 0;
    for (uint32_t& texture : other.textures) texture = 0;
    other.width = other.height = other.count = 0;
}

bool RenderTarget::CreateSharing(const RenderTarget& owner, int32_t shared, uint32_t internalFormat, bool linear) {
    // The owner and index are tested before Create runs, so a bad argument leaves this target as
    // it was.
    if (!owner.Exists() || shared < 0 || shared >= owner.count ||
        !Create(owner.width, owner.height, internalFormat, linear, owner.count))
        return false;
    // The swap follows Create, whose clear touched only the texture dropped here; the owner's
    // texels keep their values. For shared = 2 the mask becomes 4, which makes Release skip
    // texture 2.
    glDeleteTextures(1, &textures[shared]);
    textures[shared] = owner.textures[shared];
    borrowed = 1u << shared;
    const ScopedKeep keep(kKeepDrawFramebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, kDrawBuffers[shared], GL_TEXTURE_2D, textures[shared], 0);
    return true;
}

// The struct has no destructor, so names are freed here, whether called directly, by Create or by
// move assignment.
void RenderTarget::Release() {
    if (framebuffer != 0) glDeleteFramebuffers(1, &framebuffer);
    for (int i = 0; i < 4; ++i) {
        if (textures[i] != 0 && (borrowed & (1u << i)) == 0) glDeleteTextures(1, &textures[i]);
        textures[i] = 0;
    }
    borrowed = 0;
    framebuffer = 0;
    width = 0;
    height = 0;
    count = 0;
}

bool RenderTarget::CopyTo(const RenderTarget& destination, int32_t rows) const {
    if (!Exists() || !destination.Exists()) return false;
    if (width != destination.width || count != destination.count) return false;
    // A whole copy needs equal heights. From 64 rows to 96, rows = 0 is refused while rows = 64
    // passes the tests and copies rows 0 to 63.
    if (rows == 0 && height != destination.height) return false;
    if (rows < 0 || rows > height || rows > destination.height) return false;
    const int32_t copied = rows == 0 ? height : rows;
    const ScopedKeep keep(kKeepDrawFramebuffer | kKeepReadFramebuffer | kKeepSwitches);
    // The scissor box would clip the blit; keep brings the test back.
    glDisable(GL_SCISSOR_TEST);
    // Each texture goes through attachment 0 of a temporary framebuffer, one at a time, so the
    // targets' own read and draw buffer settings are not changed.
    GLuint temporary[2] = {0, 0};
    glGenFramebuffers(2, temporary);
    for (int i = 0; i < count; ++i) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, temporary[0]);
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textures[i], 0);
        glReadBuffer(GL_COLOR_ATTACHMENT0);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, temporary[1]);
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, destination.textures[i], 0);
        glDrawBuffer(GL_COLOR_ATTACHMENT0);
        // Comes after the destination is attached, since the cost depends on the bound draw
        // framebuffer's format.
        PassCostCopy(width, copied);
        glBlitFramebuffer(0, 0, width, copied, 0, 0, width, copied, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        PassCounter += 1;
    }
    // Deleting a bound framebuffer reverts its binding to 0; keep then restores the caller's
    // bindings on return.
    glDeleteFramebuffers(2, temporary);
    return true;
}

// Clears 2D bindings only. With n = 0 it just makes unit 0 active.
void UnbindTextureUnits(int n) {
    for (int unit = n - 1; unit >= 0; --unit) {
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    glActiveTexture(GL_TEXTURE0);
}
