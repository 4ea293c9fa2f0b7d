#include "beauty/makeup_uniforms.h"

#include "gpu/gl.h"

void SetMakeupUniforms(const ShaderProgram& program, const MakeupMix& mix) {
    glUniform1i(program.UniformLocation("MkOn"), mix.on);
    glUniform1f(program.UniformLocation("MkFound"), mix.foundation);
    glUniform1f(program.UniformLocation("MkLip"), mix.lip);
    glUniform1f(program.UniformLocation("MkLipGrad"), mix.lipGradient);
    glUniform1f(program.UniformLocation("MkBlush"), mix.blush);
    glUniform1f(program.UniformLocation("MkShadow"), mix.shadow);
    glUniform1f(program.UniformLocation("MkLower"), mix.lower);
    glUniform1f(program.UniformLocation("MkBrow"), mix.brow);
    glUniform1f(program.UniformLocation("MkLiner"), mix.liner);
    glUniform2f(program.UniformLocation("MkFoundN"), mix.shade[0], mix.shade[1]);
    glUniform3fv(program.UniformLocation("MkLipC"), 1, mix.lipColour);
    glUniform3fv(program.UniformLocation("MkBlushT"), 1, mix.blushTint);
    glUniform3fv(program.UniformLocation("MkShadowT"), 1, mix.shadowTint);
    glUniform3fv(program.UniformLocation("MkBrowT"), 1, mix.browTint);
}
