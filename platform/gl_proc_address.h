// The platform's get-proc-address for GL entry points: one implementation file
// per window system (gl_proc_address_linux.cpp for GLX and EGL,
// gl_proc_address_windows.cpp for WGL; a macOS build would add a _macos.cpp
// over CGL, where the OpenGL framework exports every entry point). nullptr for
// a name the platform does not know.
#pragma once

void* GLProcAddress(const char* name);
