/*
 * Holds a program and its input textures bound for the life of a Pass, and within it sets
 * uniforms, picks the draw target and clears it. The constructors hand out texture units in order
 * through BindUnit, whose running count and bit mask later tell the destructor what to unbind.
 * Begin binds the target before it reports to the cost tally, which reads the bound state.
 * Uniforms and Begin may come in either order, but both must precede the draw.
 */
#include "gpu/pass.h"

#include "gpu/gl.h"
#include "gpu/pass_cost.h"
#include "gpu/pass_counter.h"
#include "gpu/screen_quad.h"

Pass::Pass(const ShaderProgram& program, std::initializer_list<uint32_t> textures) : program_(program) {
    glUseProgram(program.Id());
    for (uint32_t texture : textures) BindUnit(texture);
    glActiveTexture(GL_TEXTURE0);
}

Pass::Pass(const ShaderProgram& program, const uint32_t* textures, int32_t count) : program_(program) {
    glUseProgram(program.Id());
    for (int32_t i = 0; i < count; ++i) BindUnit(textures[i]);
    glActiveTexture(GL_TEXTURE0);
}

Pass::Pass(const ShaderProgram& program, std::initializer_list<PassSampler> samplers) : program_(program) {
    BindSamplers(samplers.begin(), int32_t(samplers.size()));
}

Pass::Pass(const ShaderProgram& program, const PassSampler* samplers, int32_t count) : program_(program) {
    BindSamplers(samplers, count);
}

void Pass::BindSamplers(const PassSampler* samplers, int32_t count) {
    glUseProgram(program_.Id());
    for (int32_t i = 0; i < count; ++i) {
        // units_ is read before BindUnit raises it, so the sampler gets the unit its texture is
        // about to take: the third sampler gets 2.
        glUniform1i(program_.UniformLocation(samplers[i].name), units_);
        BindUnit(samplers[i].texture, samplers[i].array);
    }
    glActiveTexture(GL_TEXTURE0);
}

// Each unit has separate 2D and 2D array bindings, and UnbindTextureUnits clears only the 2D one.
// With inputs 2D, array, 2D the mask is binary 010: the loop clears the array on unit 1, then
// UnbindTextureUnits(3) goes over units 2, 1 and 0.
Pass::~Pass() {
    for (int32_t unit = 0; unit < units_; ++unit) {
        if ((arrayUnits_ >> unit & 1u) == 0) continue;
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
    }
    UnbindTextureUnits(units_);
    glUseProgram(0);
}

void Pass::BindUnit(uint32_t texture, bool array) {
    glActiveTexture(GL_TEXTURE0 + units_);
    glBindTexture(array ? GL_TEXTURE_2D_ARRAY : GL_TEXTURE_2D, texture);
    // The mask has 32 bits, so an array texture needs a unit below 32.
    if (array) arrayUnits_ |= 1u << units_;
    ++units_;
}

// glUniform calls write to the program in use, so the setters need this Pass's program to be
// current still; another Pass that ends within the scope leaves program 0 in use.
void Pass::Int(const char* name, int32_t value) const { glUniform1i(program_.UniformLocation(name), value); }
void Pass::Float(const char* name, float value) const { glUniform1f(program_.UniformLocation(name), value); }
void Pass::Vec2(const char* name, float x, float y) const { glUniform2f(program_.UniformLocation(name), x, y); }
void Pass::Vec3(const char* name, float x, float y, float z) const {
    glUniform3f(program_.UniformLocation(name), x, y, z);
}
void Pass::Vec4(const char* name, float x, float y, float z, float w) const {
    glUniform4f(program_.UniformLocation(name), x, y, z, w);
}
void Pass::IntArray(const char* name, const int32_t* values, int32_t count) const {
    glUniform1iv(program_.UniformLocation(name), count, values);
}
void Pass::FloatArray(const char* name, const float* values, int32_t count) const {
    glUniform1fv(program_.UniformLocation(name), count, values);
}
// count is in vectors, not floats: a count of 2 reads 6 values here and 8 in Vec4Array.
void Pass::Vec3Array(const char* name, const float* values, int32_t count) const {
    glUniform3fv(program_.UniformLocation(name), count, values);
}
void Pass::Vec4Array(const char* name, const float* values, int32_t count) const {
    glUniform4fv(program_.UniformLocation(name), count, values);
}

bool Pass::Begin(const RenderTarget& target, int32_t width, int32_t height, bool clear) const {
    if (!target.Exists()) return false;
    PassCounter += 1;
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    glViewport(0, 0, width, height < 0 ? target.height : height);
    // Comes after the bind and the viewport because the tally reads both from the GL state.
    PassCostMark();
    if (!clear) return true;
    const GLfloat zero[4] = {0.f, 0.f, 0.f, 0.f};
    for (int32_t i = 0; i < target.count; ++i) glClearBufferfv(GL_COLOR, i, zero);
    PassCostClear();
    return true;
}

void Pass::BeginOnBound(const int32_t* viewport) const {
    PassCounter += 1;
    if (viewport != nullptr) glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    PassCostMark();
}

void Pass::Draw(const RenderTarget& target, int32_t width, int32_t height, const ScreenQuad& quad, bool clear) const {
    if (Begin(target, width, height, clear)) quad.Draw();
}

// Neither counts nor marks a pass; BeginOnBound does that for each pass that then draws here.
void BindDrawTarget(const RenderTarget& target, int32_t width, int32_t height) {
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    glViewport(0, 0, width, height);
}
