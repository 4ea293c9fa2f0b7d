#include "ffgl/gl_loader.h"

#include <mutex>

#include "gpu/gl.h"

namespace {

// The entry points the effect needs from a 4.1 core context.
bool CoreEntryPointsPresent() {
    return glCreateShader && glCreateProgram && glGenFramebuffers && glGenVertexArrays &&
           glBlitFramebuffer && glDrawArraysInstanced && glGenQueries && glFenceSync &&
           glClearBufferfv && glGetStringi;
}

bool LoadNow() {
    glewExperimental = GL_TRUE;  // core profiles hide the extension string GLEW reads
    GLenum result = glewInit();
    // GLEW's probing may leave an error behind; the host must not inherit it.
    while (glGetError() != GL_NO_ERROR) {
    }
    if (result == GLEW_OK) return CoreEntryPointsPresent();
#ifdef GLEW_ERROR_NO_GLX_DISPLAY
    // Under EGL, GLEW's GLX build loads the core entry points and then fails
    // to find a GLX display. The core functions are what matters.
    if (result == GLEW_ERROR_NO_GLX_DISPLAY) return CoreEntryPointsPresent();
#endif
    return false;
}

}  // namespace

bool LoadGLOnce() {
    static std::once_flag once;
    static bool loaded = false;
    std::call_once(once, [] { loaded = LoadNow(); });
    return loaded;
}
