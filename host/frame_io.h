// The host's GPU side of a frame: the input texture it hands to the plugin and
// the RGBA8 framebuffer the plugin draws into. Pictures go in bottom-up with
// premultiplied alpha, as FFGL hosts deliver them, and come back top-down with
// straight alpha.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/ffgl_abi.h"
#include "host/picture.h"

class HostFrame {
public:
    HostFrame() = default;
    HostFrame(const HostFrame&) = delete;
    HostFrame& operator=(const HostFrame&) = delete;
    ~HostFrame() { Release(); }

    // A width x height picture inside a hardwareWidth x hardwareHeight texture
    // (padding filled with opaque magenta, so a plugin reading it shows), and an
    // outputWidth x outputHeight framebuffer. Needs a current GL context.
    bool Create(int width, int height, int hardwareWidth, int hardwareHeight, int outputWidth, int outputHeight);
    bool Create(int width, int height) { return Create(width, height, width, height, width, height); }
    void Release();

    // The picture must have the size given to Create.
    bool Upload(const Picture& picture);
    FFGLTextureStruct Input() const;
    // Binds the output framebuffer for drawing and reading and sets the
    // viewport to cover it, as a host does before calling the plugin.
    void BindOutput() const;
    // The output comes back with straight alpha: premultiplied colour is
    // divided by its alpha, unless the effect wrote straight colour already
    // (its person matte leaves the colour as drawn).
    bool ReadOutput(Picture* picture, bool straight = false);

    uint32_t Framebuffer() const { return framebuffer_; }
    uint32_t Texture() const { return texture_; }
    int OutputWidth() const { return outputWidth_; }
    int OutputHeight() const { return outputHeight_; }

private:
    uint32_t texture_ = 0;
    uint32_t framebuffer_ = 0;
    uint32_t renderbuffer_ = 0;
    int width_ = 0, height_ = 0;
    int hardwareWidth_ = 0, hardwareHeight_ = 0;
    int outputWidth_ = 0, outputHeight_ = 0;
    std::vector<uint8_t> staging_;  // bottom-up rows on their way to or from GL, kept between frames
};
