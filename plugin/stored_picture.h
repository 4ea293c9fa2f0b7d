// The host's picture as every pass reads it. Most host textures hand over
// their stored values when sampled (8-bit linear, 16- and 32-bit float, padded
// or not), and the passes read them directly. An sRGB-encoded texture decodes
// on every read, which would darken the picture and draw it back darker into
// an sRGB framebuffer; its stored bytes are copied once a frame into a
// picture-sized 8-bit texture, which the passes read instead.
#pragma once
#include <cstdint>

#include "gpu/render_target.h"
#include "gpu/screen_quad.h"
#include "gpu/shader_program.h"
#include "plugin/frame_input.h"

class StoredPicture {
public:
    bool CreateProgram();
    void ReleaseProgram();
    void Release();

    // Points input at what the passes read this frame. Where the copy cannot
    // be made, input stays the host's texture: a darker picture beats none.
    void Prepare(FrameInput& input, const ScreenQuad& quad);

private:
    ShaderProgram program_;
    RenderTarget copy_;
};
