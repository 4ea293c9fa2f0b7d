// Hands a frame's makeup mix to a program that includes the makeup shader piece.
#pragma once
#include "beauty/makeup_mix.h"
#include "gpu/pass.h"

void SetMakeupUniforms(const Pass& pass, const MakeupMix& mix);
