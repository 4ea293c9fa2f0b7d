// Linux: a host renders through GLX or EGL. GLX is asked first; a thread with
// no GLX context current may hold an EGL one.
#include "platform/current_context.h"

#include <EGL/egl.h>
#include <GL/glx.h>

void* CurrentGLContext() {
    if (GLXContext glx = glXGetCurrentContext()) return reinterpret_cast<void*>(glx);
    return reinterpret_cast<void*>(eglGetCurrentContext());
}
