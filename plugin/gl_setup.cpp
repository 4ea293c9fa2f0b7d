// Building and releasing everything the instance draws with, when the host's
// GL context is current.
#include <atomic>
#include <cstdio>

#include "beauty/shader_sources.h"
#include "body/body_skin_source.h"
#include "glsl_sources.h"
#include "gpu/gl.h"
#include "gpu/scoped_keep.h"
#include "platform/current_context.h"
#include "plugin/host_log.h"
#include "plugin/instance_registry.h"
#include "plugin/plugin_identity.h"
#include "plugin/velvora.h"

namespace {

std::atomic<uint32_t> gLastInstanceId{0};

// Mesa compiles "#version 410 core" even in older contexts, so the first
// program build does not catch them: the context version must be read.
bool ContextHasGL41() {
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    while (glGetError() != GL_NO_ERROR) {
    }
    return major > 4 || (major == 4 && minor >= 1);
}

const char* GLText(GLenum name) {
    const GLubyte* text = glGetString(name);
    return text != nullptr ? reinterpret_cast<const char*>(text) : "unknown";
}

}  // namespace

FFResult Velvora::InitGL(const FFGLViewportStruct*) {
    const ScopedKeep hostState(kKeepHostState);
    bool ok = ContextHasGL41();
    ok = ok && beauty_.CreatePrograms(glsl::plugin_twin_guard, BodySkinSource());
    ok = ok && outputPass_.Create(glsl::plugin_twin_guard, BodySkinSource());
    ok = ok && sharing_.Create() && storedPicture_.CreateProgram();
    ok = ok && quad_.Create();
    ok = ok && beauty_.AcquireMasks();
    ok = ok && beauty_.CreateMesh();
    ok = ok && tracker_.Create();
    ok = ok && body_.Create(SlotPreludeSource() + PicturePreludeSource());
    // The timers exist whatever happened above; they restart their sums.
    stats_.ReleaseTimers();
    stats_.CreateTimers();

    char line[512];
    std::snprintf(line, sizeof(line), "%s%s on %s (OpenGL %s)", kStatusPrefix, ok ? "ready" : "FAILED to start",
                  GLText(GL_RENDERER), GLText(GL_VERSION));
    WriteHostLog(line);

    if (!ok) {
        DeInitGL();
        return FF_FAIL;
    }
    glReady_ = true;
    context_ = CurrentGLContext();
    if (id_ == 0) id_ = ++gLastInstanceId;
    ListInstance(this);
    return FF_SUCCESS;
}

FFResult Velvora::DeInitGL() {
    // Followers taking over this copy's work draw into their own targets.
    const ScopedKeep hostState(kKeepHostState);
    sharing_.HandOverFollowers(*this);
    UnlistInstance(this);
    sharing_.Release();
    stats_.ReleaseTimers();
    body_.Release();
    tracker_.Release();
    beauty_.ReleaseTargets();
    beauty_.ReleasePrograms();
    outputPass_.Release();
    storedPicture_.Release();
    storedPicture_.ReleaseProgram();
    quad_.Release();
    beauty_.ReleaseMasks();
    beauty_.ReleaseMesh();
    glReady_ = false;
    return FF_SUCCESS;
}
