// The whole-body skin inputs of the picture passes (output and composite): the
// person mask, the body guided-filter coefficients and the body settings.
#pragma once
#include <cstdint>

#include "gpu/pass.h"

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

// The body values on the pass's program; the pass binds the three textures
// as its "BodyM", "BodyA" and "BodyB" samplers.
void SetBodyUniforms(const Pass& pass, const BodySkinInputs& body);
