// The one way a pass runs. A Pass uses its program and binds its inputs to
// units 0, 1, ... for its scope; the caller sets uniforms by their literal
// names; Draw counts the pass, binds the target, sets the viewport, clears
// every colour attachment if asked and draws the screen quad; leaving the
// scope unbinds the units it bound and the program. The owner of a sequence of
// passes restores its saved framebuffer and viewport afterwards.
#pragma once
#include <cstdint>
#include <initializer_list>

#include "gpu/render_target.h"
#include "gpu/shader_program.h"

class ScreenQuad;

// An input whose sampler uniform the pass points at its unit.
struct PassSampler {
    const char* name;
    uint32_t texture;  // 0 leaves the unit empty
};

// The start of every pass, also for passes that draw their own geometry:
// counts the pass, binds the target's framebuffer, sets the viewport to
// (0, 0, width, height) and, when asked, clears every colour attachment to zero.
void BeginPass(const RenderTarget& target, int32_t width, int32_t height, bool clear = true);

class Pass {
public:
    // Inputs on units 0..n-1; the caller points the sampler uniforms at them.
    Pass(const ShaderProgram& program, std::initializer_list<uint32_t> textures);
    Pass(const ShaderProgram& program, const uint32_t* textures, int32_t count);
    // Inputs on units 0..n-1, each sampler uniform pointed at its unit.
    Pass(const ShaderProgram& program, std::initializer_list<PassSampler> samplers);
    ~Pass();
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;

    void Int(const char* name, int32_t value) const;
    void Float(const char* name, float value) const;
    void Vec2(const char* name, float x, float y) const;
    void Vec3(const char* name, float x, float y, float z) const;
    void Vec4(const char* name, float x, float y, float z, float w) const;
    void IntArray(const char* name, const int32_t* values, int32_t count) const;
    void FloatArray(const char* name, const float* values, int32_t count) const;

    // A negative height stands for the target's height; a target that does
    // not exist is not drawn (and the pass not counted).
    void Draw(const RenderTarget& target, int32_t width, int32_t height, const ScreenQuad& quad,
              bool clear = true) const;

private:
    void BindUnit(uint32_t texture);

    const ShaderProgram& program_;
    int32_t units_ = 0;
};
