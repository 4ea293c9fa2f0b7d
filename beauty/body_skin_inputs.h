// The whole-body skin inputs of the picture passes (output and composite): the
// person mask, the body guided-filter coefficients and the body settings.
#pragma once
#include <cstdint>

#include "gpu/shader_program.h"

struct BodySkinInputs {
    uint32_t mask = 0;         // "BodyM"
    uint32_t coefficientA = 0; // "BodyA"
    uint32_t coefficientB = 0; // "BodyB"
    int32_t on = 0;            // "BodyOn": 0 turns the body functions off
    float blur = 0.f;          // "BodyBlur"
    float detail = 0.f;        // "BodyDetail"
    float color = 0.f;         // "BodyColor"
    float red = 0.f;           // "BodyRed"
};

// Sets "BodyM" = unit, "BodyA" = unit + 1, "BodyB" = unit + 2 and the body
// values on the bound program; the caller binds the three textures to them.
void SetBodyUniforms(const ShaderProgram& program, int32_t unit, const BodySkinInputs& body);
