// Loads the GL entry points the code calls, once per process, on the first call
// with a current context. When one is missing, loading fails for the rest of the
// process, and every call that finds it failed writes one log line naming it.
#pragma once

bool LoadGLOnce();

// Tests only: the loader treats this entry point as absent (nullptr: none)
// and loads again on its next call.
void HideGLEntryPointForTest(const char* name);
