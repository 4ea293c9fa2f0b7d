// Identity of the GL context current on the calling thread, the key that keeps
// programs and textures of different contexts apart. One implementation file
// per window system (_linux.cpp: GLX or EGL, _windows.cpp: WGL; a macOS build
// would add a _macos.cpp answering CGLGetCurrentContext); nothing above this
// asks which one runs.
#pragma once

void* CurrentGLContext();
