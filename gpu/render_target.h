// A framebuffer with one to four colour textures of equal size and format.
// Always made from nothing (contents zero), remade rather than resized.
#pragma once
#include <cstdint>
#include <initializer_list>

// Move-only: it holds GL names, and a copy would delete them a second time.
struct RenderTarget {
    RenderTarget() = default;
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;
    // The names move over; the source is left empty. Assigning over a target
    // that holds names releases them first (with its context current).
    RenderTarget(RenderTarget&& other) noexcept { TakeFrom(other); }
    RenderTarget& operator=(RenderTarget&& other) noexcept;

    uint32_t framebuffer = 0;
    uint32_t textures[4] = {0, 0, 0, 0};
    int32_t width = 0;
    int32_t height = 0;
    int32_t count = 0;
    uint32_t borrowed = 0;  // bit i: texture i belongs to another target

    // internalFormat is GL_RGBA32F or GL_RGBA16F in practice. depthRenderbuffer
    // 0 means none; the caller owns it.
    bool Create(int32_t w, int32_t h, uint32_t internalFormat, bool linear, int32_t attachments,
                uint32_t depthRenderbuffer = 0);
    // Like Create with owner's size and attachment count, but attachment
    // `shared` is owner's texture, which owner keeps (and must outlive this
    // target): for the two targets of a pair whose attachment no frame reads
    // back from the frame before.
    bool CreateSharing(const RenderTarget& owner, int32_t shared, uint32_t internalFormat, bool linear);
    void Release();
    // Copies every attachment texel for texel into the same attachment of a
    // target of the same shape; raises PassCounter once per attachment.
    // With rows, only texel rows 0 .. rows - 1, into a target of the same
    // width and attachment count that has at least as many rows (a stack of
    // bands growing or shrinking keeps the bands both sizes have).
    bool CopyTo(const RenderTarget& destination, int32_t rows = 0) const;
    // Every attachment back to zero; the caller's bindings stay.
    void Clear() const;
    bool Exists() const { return framebuffer != 0; }
    uint32_t Texture(int i = 0) const { return textures[i]; }

private:
    void TakeFrom(RenderTarget& other) noexcept;
};

// A rectangle of a target's attachment 0, read as floats into a pixel-pack
// buffer at a byte offset.
struct TargetRead {
    const RenderTarget* target;
    int32_t x, y, width, height;
    intptr_t offset;
};

// Queues the reads into buffer and fences them: the results reach the CPU
// later through the buffer, never by waiting (the fence is a GLsync). The
// read framebuffer and pixel-pack bindings come back.
bool QueueTargetReads(uint32_t buffer, std::initializer_list<TargetRead> reads, void** fence);

// For units n-1 down to 0 binds texture 0; ends with unit 0 active.
void UnbindTextureUnits(int n);
