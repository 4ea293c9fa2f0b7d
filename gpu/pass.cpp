#include "gpu/pass.h"

#include "gpu/gl.h"
#include "gpu/pass_cost.h"
#include "gpu/pass_counter.h"
#include "gpu/screen_quad.h"

void BeginPass(const RenderTarget& target, int32_t width, int32_t height, bool clear) {
    PassCounter += 1;
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    glViewport(0, 0, width, height);
    PassCostMark();
    if (!clear) return;
    const GLfloat zero[4] = {0.f, 0.f, 0.f, 0.f};
    for (int32_t i = 0; i < target.count; ++i) glClearBufferfv(GL_COLOR, i, zero);
    PassCostClear();
}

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
    glUseProgram(program.Id());
    for (const PassSampler& sampler : samplers) {
        glUniform1i(program.UniformLocation(sampler.name), units_);
        BindUnit(sampler.texture);
    }
    glActiveTexture(GL_TEXTURE0);
}

Pass::~Pass() {
    UnbindTextureUnits(units_);
    glUseProgram(0);
}

void Pass::BindUnit(uint32_t texture) {
    glActiveTexture(GL_TEXTURE0 + units_);
    glBindTexture(GL_TEXTURE_2D, texture);
    ++units_;
}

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

void Pass::Draw(const RenderTarget& target, int32_t width, int32_t height, const ScreenQuad& quad, bool clear) const {
    if (!target.Exists()) return;
    BeginPass(target, width, height < 0 ? target.height : height, clear);
    quad.Draw();
}
