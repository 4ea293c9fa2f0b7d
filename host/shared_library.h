// A plugin library opened by path and its exported functions looked up by
// name: one implementation file per platform (dlopen on Linux, LoadLibrary on
// Windows), so the plugin client above reads the same everywhere.
#pragma once
#include <string>

// The library's handle, or nullptr with a one-line reason in *error.
void* OpenSharedLibrary(const std::string& path, std::string* error);
// The exported function's address, nullptr when the library has none.
void* SharedLibraryFunction(void* library, const char* name);
void CloseSharedLibrary(void* library);
