// The one include for GL calls: the 4.1 core types and constants, and the entry
// points of platform/gl_functions.h as pointers that LoadGLOnce fills. They
// live in their own namespace so they never clash with the C symbols of the
// system's GL libraries; the using-directive keeps calls reading glFoo(...).
#pragma once
#include <GL/glcorearb.h>

namespace gl_entry {
#define VLV_GL_FUNCTION(type, name) extern type name;
#include "platform/gl_functions.h"
#undef VLV_GL_FUNCTION
}  // namespace gl_entry

using namespace gl_entry;
