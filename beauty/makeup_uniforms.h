// Hands a frame's makeup mix to a program that includes the makeup shader piece.
#pragma once
#include "beauty/makeup_mix.h"
#include "gpu/shader_program.h"

// The program must be in use.
void SetMakeupUniforms(const ShaderProgram& program, const MakeupMix& mix);
