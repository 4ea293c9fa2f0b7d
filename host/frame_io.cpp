/*
 * Carries pictures between main memory and the GL objects a plugin reads and draws. Create makes
 * the texture and framebuffer once; after that Upload fills the texture, Input describes it to the
 * plugin, BindOutput readies the framebuffer and ReadOutput fetches the result. Upload and
 * ReadOutput share staging_, so its contents last only until the next transfer. The context must
 * be current for these GL calls, including the deletes in Release.
 */
#include "host/frame_io.h"

#include <cstring>

#include "platform/gl.h"

// Releasing first lets an object be created again at another size. After a refusal it is empty,
// and Upload and ReadOutput then return false.
bool HostFrame::Create(int width, int height, int hardwareWidth, int hardwareHeight, int outputWidth,
                       int outputHeight) {
    Release();
    if (width < 1 || height < 1 || hardwareWidth < width || hardwareHeight < height || outputWidth < 1 ||
        outputHeight < 1)
        return false;
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    if (hardwareWidth > maxSize || hardwareHeight > maxSize || outputWidth > maxSize || outputHeight > maxSize)
        return false;
    width_ = width;
    height_ = height;
    hardwareWidth_ = hardwareWidth;
    hardwareHeight_ = hardwareHeight;
    outputWidth_ = outputWidth;
    outputHeight_ = outputHeight;

    // The cast comes first so the whole product is computed in size_t. Upload later overwrites
    // only the width x height corner at the texture's origin, so the fill beyond it stays.
    std::vector<uint8_t> magenta(static_cast<size_t>(hardwareWidth) * hardwareHeight * 4);
    for (size_t i = 0; i < magenta.size(); i += 4) {
        magenta[i] = 255;
        magenta[i + 1] = 0;
        magenta[i + 2] = 255;
        magenta[i + 3] = 255;
    }
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    // The default minifying filter needs mipmaps, and none are made here; without this the texture
    // would be incomplete for sampling.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, hardwareWidth, hardwareHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 magenta.data());
    glBindTexture(GL_TEXTURE_2D, 0);

    // The caller's framebuffer is remembered and bound again below, so Create does not redirect
    // its drawing.
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glGenRenderbuffers(1, &renderbuffer_);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, outputWidth, outputHeight);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer_);
    bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // New renderbuffer storage has undefined contents, hence the clear. Clearing an incomplete
    // framebuffer would raise a GL error instead.
    if (complete) {
        glClearColor(0.f, 0.f, 0.f, 0.f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    if (!complete || texture_ == 0) {
        Release();
        return false;
    }
    return true;
}

// Zeroed names make a second call do nothing, so the destructor can run after an explicit Release
// even when the context is gone.
void HostFrame::Release() {
    if (framebuffer_ != 0) glDeleteFramebuffers(1, &framebuffer_);
    if (renderbuffer_ != 0) glDeleteRenderbuffers(1, &renderbuffer_);
    if (texture_ != 0) glDeleteTextures(1, &texture_);
    framebuffer_ = renderbuffer_ = texture_ = 0;
    width_ = height_ = hardwareWidth_ = hardwareHeight_ = outputWidth_ = outputHeight_ = 0;
}

bool HostFrame::Upload(const Picture& picture) {
    if (texture_ == 0 || picture.width != width_ || picture.height != height_) return false;
    staging_.resize(picture.rgba.size());
    for (int y = 0; y < height_; ++y) {
        // GL's row 0 is the bottom one: at height 4, target row 0 takes picture row 3.
        const uint8_t* source = picture.Row(height_ - 1 - y);
        uint8_t* target = staging_.data() + static_cast<size_t>(y) * width_ * 4;
        std::memcpy(target, source, static_cast<size_t>(width_) * 4);
        for (int x = 0; x < width_ * 4; x += 4) {
            unsigned alpha = source[x + 3];
            if (alpha == 255) continue;  // camera pictures: nothing to premultiply
            // Adding 127 rounds to the nearest value: colour 200 at alpha 128 gives (25600 + 127)
            // / 255 = 100.
            for (int c = 0; c < 3; ++c) target[x + c] = static_cast<uint8_t>((source[x + c] * alpha + 127) / 255);
        }
    }
    glBindTexture(GL_TEXTURE_2D, texture_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // Replaces the pixels in place, so the texture keeps its name and storage from frame to frame.
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, staging_.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return true;
}

FFGLTextureStruct HostFrame::Input() const {
    FFGLTextureStruct input{};
    input.Width = static_cast<FFUInt32>(width_);
    input.Height = static_cast<FFUInt32>(height_);
    input.HardwareWidth = static_cast<FFUInt32>(hardwareWidth_);
    input.HardwareHeight = static_cast<FFUInt32>(hardwareHeight_);
    input.Handle = texture_;
    return input;
}

void HostFrame::BindOutput() const {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glViewport(0, 0, outputWidth_, outputHeight_);
}

bool HostFrame::ReadOutput(Picture* picture, bool straight) {
    if (framebuffer_ == 0) return false;
    staging_.resize(static_cast<size_t>(outputWidth_) * outputHeight_ * 4);
    GLint previous = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, outputWidth_, outputHeight_, GL_RGBA, GL_UNSIGNED_BYTE, staging_.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
    // This also picks up a GL error still pending from before the read, not just one from
    // glReadPixels.
    if (glGetError() != GL_NO_ERROR) return false;

    // A picture of the right size is reused, which spares an allocation for each frame.
    if (picture->width != outputWidth_ || picture->height != outputHeight_) picture->Resize(outputWidth_, outputHeight_);
    for (int y = 0; y < outputHeight_; ++y) {
        const uint8_t* source = staging_.data() + static_cast<size_t>(outputHeight_ - 1 - y) * outputWidth_ * 4;
        uint8_t* target = picture->Row(y);
        std::memcpy(target, source, static_cast<size_t>(outputWidth_) * 4);
        for (int x = 0; !straight && x < outputWidth_ * 4; x += 4) {
            unsigned alpha = source[x + 3];
            if (alpha == 255) continue;
            for (int c = 0; c < 3; ++c) {
                // Alpha 0 has no colour to recover and would divide by zero, so it gives black.
                // Colour 100 at alpha 128 gives (25500 + 64) / 128 = 199, so a round trip from 200
                // can lose a step. Colour above its alpha overshoots, as 200 at alpha 100 gives
                // 510, and is capped at 255.
                unsigned value = alpha == 0 ? 0u : (source[x + c] * 255u + alpha / 2) / alpha;
                target[x + c] = static_cast<uint8_t>(value > 255 ? 255 : value);
            }
        }
    }
    return true;
}
