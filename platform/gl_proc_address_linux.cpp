// Linux: ask the window system whose context is current, GLX first as for the
// context identity. Both return core functions as well as extensions.
#include "platform/gl_proc_address.h"

#include <EGL/egl.h>
#include <GL/glx.h>

void* GLProcAddress(const char* name) {
    if (glXGetCurrentContext() != nullptr)
        return reinterpret_cast<void*>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}
