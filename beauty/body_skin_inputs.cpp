#include "beauty/body_skin_inputs.h"

#include "gpu/gl.h"

void SetBodyUniforms(const ShaderProgram& program, int32_t unit, const BodySkinInputs& body) {
    glUniform1i(program.UniformLocation("BodyM"), unit);
    glUniform1i(program.UniformLocation("BodyA"), unit + 1);
    glUniform1i(program.UniformLocation("BodyB"), unit + 2);
    glUniform1i(program.UniformLocation("BodyOn"), body.on);
    glUniform1f(program.UniformLocation("BodyBlur"), body.blur);
    glUniform1f(program.UniformLocation("BodyDetail"), body.detail);
    glUniform1f(program.UniformLocation("BodyColor"), body.color);
    glUniform1f(program.UniformLocation("BodyRed"), body.red);
}
