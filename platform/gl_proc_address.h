// The platform's get-proc-address for GL entry points: one implementation file
// per window system (GLX and EGL today, WGL later). nullptr for a name the
// platform does not know.
#pragma once

void* GLProcAddress(const char* name);
