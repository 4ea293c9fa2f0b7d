// Windows: wglGetProcAddress knows only what came after OpenGL 1.1 (and only
// while a context is current); the 1.1 functions (glClear, glBindTexture,
// glGetString, ...) are plain exports of opengl32.dll.
#include "platform/gl_proc_address.h"

#include <windows.h>

#include <cstdint>

namespace {

// Some drivers answer 1, 2, 3 or -1 instead of null for names they lack.
bool IsRealAddress(PROC proc) {
    const intptr_t value = reinterpret_cast<intptr_t>(proc);
    return value != 0 && value != 1 && value != 2 && value != 3 && value != -1;
}

}  // namespace

void* GLProcAddress(const char* name) {
    PROC proc = wglGetProcAddress(name);
    if (IsRealAddress(proc)) return reinterpret_cast<void*>(proc);
    // The plugin links opengl32.dll, so it is loaded already.
    HMODULE opengl = GetModuleHandleA("opengl32.dll");
    if (opengl == nullptr) return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(opengl, name));
}
