// One face-AI pass in the common order: program bound, inputs on units 0..n-1,
// uniforms set by the caller by their literal names, then Draw raises the pass
// counter, binds the target, sets the viewport, clears and draws the quad.
// Leaving the scope unbinds the units and the program; the owner of a pass
// sequence restores its saved framebuffer and viewport.
#pragma once
#include <cstdint>
#include <initializer_list>

#include "gpu/gl.h"
#include "gpu/render_target.h"
#include "gpu/shader_program.h"

class ScreenQuad;
struct FaceFrame;

class FacePass {
public:
    FacePass(const ShaderProgram& program, std::initializer_list<uint32_t> textures);
    ~FacePass();
    FacePass(const FacePass&) = delete;
    FacePass& operator=(const FacePass&) = delete;

    // "Host" = unit 0, "MaxUV", "ImgSize".
    void Picture(const FaceFrame& frame);
    void Int(const char* name, int32_t value);
    void Float(const char* name, float value);
    void Vec2(const char* name, float x, float y);
    void Vec3(const char* name, float x, float y, float z);
    void Vec4(const char* name, float x, float y, float z, float w);
    void IntArray(const char* name, const int32_t* values, int32_t count);
    void FloatArray(const char* name, const float* values, int32_t count);
    // A negative height falls back to the target's height.
    void Draw(const RenderTarget& target, int32_t width, int32_t height, const ScreenQuad& quad);

private:
    const ShaderProgram& program_;
    int32_t units_ = 0;
};
