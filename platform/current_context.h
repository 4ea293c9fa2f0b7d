// Identity of the GL context current on the calling thread, the key that keeps
// programs and textures of different contexts apart. One implementation file
// per window system; nothing above this asks which one runs.
#pragma once

void* CurrentGLContext();
