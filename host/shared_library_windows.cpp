/*
 * Implements the plugin library calls with the Windows loader, carrying the HMODULE as a plain
 * pointer that is cast back for lookup and closing.
 */
#include "host/shared_library.h"

#include <windows.h>

void* OpenSharedLibrary(const std::string& path, std::string* error) {
    HMODULE library = LoadLibraryA(path.c_str());
    // The reason is the numeric system code, without its text.
    if (library == nullptr) *error = "LoadLibrary error " + std::to_string(GetLastError());
    return reinterpret_cast<void*>(library);
}

void* SharedLibraryFunction(void* library, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void CloseSharedLibrary(void* library) { FreeLibrary(static_cast<HMODULE>(library)); }
