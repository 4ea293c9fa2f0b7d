#include "face/face_pass.h"

#include "face/face_frame.h"
#include "gpu/pass_counter.h"
#include "gpu/screen_quad.h"

FacePass::FacePass(const ShaderProgram& program, std::initializer_list<uint32_t> textures) : program_(program) {
    glUseProgram(program.Id());
    for (uint32_t texture : textures) {
        glActiveTexture(GL_TEXTURE0 + units_);
        glBindTexture(GL_TEXTURE_2D, texture);
        ++units_;
    }
    glActiveTexture(GL_TEXTURE0);
}

FacePass::~FacePass() {
    UnbindTextureUnits(units_);
    glUseProgram(0);
}

void FacePass::Picture(const FaceFrame& frame) {
    Int("Host", 0);
    Vec2("MaxUV", frame.maxUV[0], frame.maxUV[1]);
    Vec2("ImgSize", frame.imgSize[0], frame.imgSize[1]);
}

void FacePass::Int(const char* name, int32_t value) { glUniform1i(program_.UniformLocation(name), value); }
void FacePass::Float(const char* name, float value) { glUniform1f(program_.UniformLocation(name), value); }
void FacePass::Vec2(const char* name, float x, float y) { glUniform2f(program_.UniformLocation(name), x, y); }
void FacePass::Vec3(const char* name, float x, float y, float z) {
    glUniform3f(program_.UniformLocation(name), x, y, z);
}
void FacePass::Vec4(const char* name, float x, float y, float z, float w) {
    glUniform4f(program_.UniformLocation(name), x, y, z, w);
}
void FacePass::IntArray(const char* name, const int32_t* values, int32_t count) {
    glUniform1iv(program_.UniformLocation(name), count, values);
}
void FacePass::FloatArray(const char* name, const float* values, int32_t count) {
    glUniform1fv(program_.UniformLocation(name), count, values);
}

void FacePass::Draw(const RenderTarget& target, int32_t width, int32_t height, const ScreenQuad& quad) {
    if (!target.Exists()) return;
    PassCounter += 1;
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    glViewport(0, 0, width, height < 0 ? target.height : height);
    const GLfloat zero[4] = {0.f, 0.f, 0.f, 0.f};
    for (int i = 0; i < target.count; ++i) glClearBufferfv(GL_COLOR, i, zero);
    quad.Draw();
}
