#include "platform/gl_loader.h"

#include <cstring>
#include <mutex>
#include <string>

#include "platform/gl.h"
#include "platform/gl_proc_address.h"
#include "platform/log_sink.h"

namespace gl_entry {
#define VLV_GL_FUNCTION(type, name) type name = nullptr;
#include "platform/gl_functions.h"
#undef VLV_GL_FUNCTION
}  // namespace gl_entry

namespace {

enum class LoadState { kNotLoaded, kLoaded, kFailed };

std::mutex gLoadLock;
LoadState gState = LoadState::kNotLoaded;
const char* gMissing = nullptr;  // the first absent entry point of a failed load
const char* gHidden = nullptr;

void* Lookup(const char* name) {
    if (gHidden != nullptr && std::strcmp(gHidden, name) == 0) return nullptr;
    return GLProcAddress(name);
}

// Fills every pointer; answers the first name the platform does not give, or
// nullptr when all are there.
const char* LoadAll() {
#define VLV_GL_FUNCTION(type, name)                                  \
    gl_entry::name = reinterpret_cast<type>(Lookup(#name));         \
    if (gl_entry::name == nullptr) return #name;
#include "platform/gl_functions.h"
#undef VLV_GL_FUNCTION
    return nullptr;
}

}  // namespace

bool LoadGLOnce() {
    std::lock_guard<std::mutex> lock(gLoadLock);
    if (gState == LoadState::kNotLoaded) {
        gMissing = LoadAll();
        gState = gMissing == nullptr ? LoadState::kLoaded : LoadState::kFailed;
    }
    if (gState == LoadState::kLoaded) return true;
    WriteLog((std::string("missing OpenGL entry point ") + gMissing).c_str());
    return false;
}

void HideGLEntryPointForTest(const char* name) {
    std::lock_guard<std::mutex> lock(gLoadLock);
    gHidden = name;
    gState = LoadState::kNotLoaded;
}
