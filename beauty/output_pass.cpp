#include "beauty/output_pass.h"

#include "beauty/shader_sources.h"
#include "beauty/twin_cut.h"
#include "glsl_sources.h"
#include "gpu/gl.h"
#include "gpu/pass_cost.h"
#include "gpu/render_target.h"
#include "gpu/scoped_bindings.h"

bool OutputPass::Build(const std::string& twinGuardSource, const std::string& bodySkinSource) {
    const std::string prelude = SlotPreludeSource() + PicturePreludeSource();
    const std::string fragment =
        prelude + bodySkinSource + twinGuardSource + glsl::beauty_output_pixel + glsl::beauty_output_pass;
    return program_.Build(ScreenQuadVertexSource(), fragment) &&
           copy_.Build(ScreenQuadVertexSource(), prelude + glsl::beauty_output_pixel + glsl::beauty_output_copy);
}

void OutputPass::Release() {
    program_.Release();
    copy_.Release();
}

void OutputPass::Draw(const OutputPassInputs& in, const ScreenQuad& quad) const {
    if (in.body.on == 0) {
        DrawCopy(in, quad);
        return;
    }
    ScopedShaderBinding shader(program_.Id());
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, in.hostTexture);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, in.body.mask);
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, in.body.coefficientA);
    glActiveTexture(GL_TEXTURE3);
    glBindTexture(GL_TEXTURE_2D, in.body.coefficientB);
    glActiveTexture(GL_TEXTURE4);
    glBindTexture(GL_TEXTURE_2D, in.skinModel);
    glActiveTexture(GL_TEXTURE5);
    glBindTexture(GL_TEXTURE_2D, in.twinGuard != 0 ? in.twinTexture : 0);
    glActiveTexture(GL_TEXTURE0);

    glUniform1i(program_.UniformLocation("Host"), 0);
    glUniform1i(program_.UniformLocation("SkinT"), 4);
    glUniform1i(program_.UniformLocation("TwinM"), 5);
    glUniform1i(program_.UniformLocation("FaceT"), 6);
    glUniform4f(program_.UniformLocation("Vp"), in.viewport[0], in.viewport[1], in.viewport[2], in.viewport[3]);
    glUniform2f(program_.UniformLocation("ImgSize"), in.imgSize[0], in.imgSize[1]);
    glUniform2f(program_.UniformLocation("MaxUV"), in.maxUV[0], in.maxUV[1]);
    glUniform1i(program_.UniformLocation("Exact"), in.exact);
    glUniform1i(program_.UniformLocation("ShowMesh"), in.showMesh);
    glUniform1i(program_.UniformLocation("NoiseRows"), in.skinModel != 0 ? in.noiseRows : 0);
    glUniform1i(program_.UniformLocation("TwinGuard"), in.twinGuard);
    glUniform1f(program_.UniformLocation("TwinCut"), kTwinCut);
    SetBodyUniforms(program_, 1, in.body);

    PassCostMark();
    quad.Draw();
    UnbindTextureUnits(6);
}

void OutputPass::DrawCopy(const OutputPassInputs& in, const ScreenQuad& quad) const {
    ScopedShaderBinding shader(copy_.Id());
    ScopedTextureBinding host(0, in.hostTexture);
    glUniform1i(copy_.UniformLocation("Host"), 0);
    glUniform4f(copy_.UniformLocation("Vp"), in.viewport[0], in.viewport[1], in.viewport[2], in.viewport[3]);
    glUniform2f(copy_.UniformLocation("ImgSize"), in.imgSize[0], in.imgSize[1]);
    glUniform2f(copy_.UniformLocation("MaxUV"), in.maxUV[0], in.maxUV[1]);
    glUniform1i(copy_.UniformLocation("Exact"), in.exact);
    PassCostMark();
    quad.Draw();
}
