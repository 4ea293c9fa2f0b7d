// The shader pieces every picture pass starts from.
#pragma once
#include "gpu/screen_quad.h"
#include "gpu/shader_source.h"

// The face-slot table functions with the tables' and the slot atlas's defines.
const ShaderSource& SlotPreludeSource();
// Host picture sampling and colour functions; follows SlotPreludeSource.
const ShaderSource& PicturePreludeSource();
// Stand-ins for the whole-body skin functions that answer "no body skin", for
// picture passes built without the body path.
const ShaderSource& BodySkinOffSource();
