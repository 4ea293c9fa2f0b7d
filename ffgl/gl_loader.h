// Loads the GL entry points once per process, on the first instantiation with
// a current context. When loading fails, it stays failed for the process.
#pragma once

bool LoadGLOnce();
