// The one way a pass runs. A Pass uses its program and binds its inputs to
// units 0, 1, ... for its scope; the caller sets uniforms by their literal
// names; Begin counts the pass, binds the target, sets the viewport and
// clears every colour attachment if asked, and the caller then draws its
// geometry (Draw does both for the screen quad); leaving the scope unbinds
// the units it bound and the program. A pass that draws on what is bound
// already (the host's output or a capture of it) starts with BeginOnBound.
// Whoever owns a sequence of passes keeps the framebuffers and viewport in
// force before them with a ScopedKeep (gpu/scoped_keep.h).
#pragma once
#include <cstdint>
#include <initializer_list>

#include "gpu/render_target.h"
#include "gpu/shader_program.h"

class ScreenQuad;

// An input whose sampler uniform the pass points at its unit.
struct PassSampler {
    const char* name;
    uint32_t texture;    // 0 leaves the unit empty
    bool array = false;  // a 2D array texture
};

class Pass {
public:
    // Inputs on units 0..n-1; the caller points the sampler uniforms at them.
    Pass(const ShaderProgram& program, std::initializer_list<uint32_t> textures);
    Pass(const ShaderProgram& program, const uint32_t* textures, int32_t count);
    // Inputs on units 0..n-1, each sampler uniform pointed at its unit.
    Pass(const ShaderProgram& program, std::initializer_list<PassSampler> samplers);
    Pass(const ShaderProgram& program, const PassSampler* samplers, int32_t count);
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
    void Vec3Array(const char* name, const float* values, int32_t count) const;
    void Vec4Array(const char* name, const float* values, int32_t count) const;

    // Counts the pass, binds the target's framebuffer, sets the viewport to
    // (0, 0, width, height) and, when asked, clears every colour attachment
    // to zero. A negative height stands for the target's height; a target
    // that does not exist is not bound (and the pass not counted): false.
    bool Begin(const RenderTarget& target, int32_t width, int32_t height, bool clear = true) const;
    // Counts the pass, drawing on the framebuffer bound now, with the
    // viewport given (x, y, width, height) or else the one set now.
    void BeginOnBound(const int32_t* viewport = nullptr) const;
    // Begin, then the screen quad.
    void Draw(const RenderTarget& target, int32_t width, int32_t height, const ScreenQuad& quad,
              bool clear = true) const;

    const ShaderProgram& Program() const { return program_; }

private:
    void BindUnit(uint32_t texture, bool array = false);
    void BindSamplers(const PassSampler* samplers, int32_t count);

    const ShaderProgram& program_;
    int32_t units_ = 0;
    uint32_t arrayUnits_ = 0;  // bit per unit holding a 2D array texture
};

// Makes the target what passes that begin on the bound framebuffer draw on,
// with the viewport (0, 0, width, height): a capture of the host's output.
void BindDrawTarget(const RenderTarget& target, int32_t width, int32_t height);
