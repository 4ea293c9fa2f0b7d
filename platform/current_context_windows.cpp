// Windows: hosts render through WGL, whose context handle is the identity.
#include "platform/current_context.h"

#include <windows.h>

void* CurrentGLContext() { return reinterpret_cast<void*>(wglGetCurrentContext()); }
