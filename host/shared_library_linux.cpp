/*
 * Implements the plugin library calls with dlopen, dlsym and dlclose.
 */
#include "host/shared_library.h"

#include <dlfcn.h>

void* OpenSharedLibrary(const std::string& path, std::string* error) {
    // RTLD_NOW makes unresolved functions fail here instead of at their first call; RTLD_LOCAL
    // keeps the plugin's symbols out of later libraries' lookups.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* reason = dlerror();
        *error = reason ? reason : "unknown reason";
    }
    return library;
}

void* SharedLibraryFunction(void* library, const char* name) { return dlsym(library, name); }

void CloseSharedLibrary(void* library) { dlclose(library); }
