// Drawing step shared by the per-slot table passes: the program, its input
// textures and uniforms are set by the caller; this raises the pass counter,
// binds the target, limits the viewport to the slots processed this frame,
// clears every attachment and draws the quad.
#pragma once
#include <cstdint>
#include <initializer_list>

#include "gpu/render_target.h"
#include "gpu/shader_program.h"

class ScreenQuad;

// rows is clamped to 1..target height; the caller restores the framebuffer
// binding and viewport after its sequence of passes.
void DrawRowPass(const RenderTarget& target, int32_t columns, int32_t rows, const ScreenQuad& quad);

struct PassSampler {
    const char* name;  // the sampler uniform
    uint32_t texture;
};

// Binds sampler i's texture to unit i (a 0 texture unbinds the unit), points
// the uniform of that name at unit i and leaves unit 0 active. The program must
// be in use; the caller unbinds the units after the pass.
void BindSamplers(const ShaderProgram& program, std::initializer_list<PassSampler> samplers);
