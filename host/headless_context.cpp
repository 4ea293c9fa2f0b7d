/*
 * Opens an EGL display, creates a core-profile OpenGL context on it and binds that context to the
 * calling thread without a surface. Create goes through display, initialisation, API binding,
 * config, context and MakeCurrent in that order, and leaves a reason in error_ at the step that
 * fails. display_ and context_ carry the result to MakeCurrent and Release; a null context_ means
 * there is nothing to bind or destroy.
 */
#include "host/headless_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstring>

namespace {

EGLDisplay OpenSurfacelessDisplay() {
    // eglGetPlatformDisplayEXT is an extension entry point, so it is looked up at run time; when
    // it is absent or yields no display, the default display is tried.
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay != nullptr) {
        EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display != EGL_NO_DISPLAY) return display;
    }
    return eglGetDisplay(EGL_DEFAULT_DISPLAY);
}

}  // namespace

bool HeadlessContext::Create(int major, int minor) {
    Release();
    EGLDisplay display = OpenSurfacelessDisplay();
    if (display == EGL_NO_DISPLAY) {
        error_ = "no EGL display";
        return false;
    }
    EGLint eglMajor = 0, eglMinor = 0;
    if (!eglInitialize(display, &eglMajor, &eglMinor)) {
        error_ = "eglInitialize failed";
        return false;
    }
    display_ = display;
    // The bound API is per-thread state that eglCreateContext reads, and it starts as OpenGL ES,
    // so this has to come first.
    if (!eglBindAPI(EGL_OPENGL_API)) {
        error_ = "EGL has no desktop OpenGL";
        return false;
    }
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                       EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configs = 0;
    // Surfaceless contexts need no config; take one when the driver offers it.
    if (!eglChooseConfig(display, configAttributes, &config, 1, &configs) || configs < 1) config = EGL_NO_CONFIG_KHR;
    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, major, EGL_CONTEXT_MINOR_VERSION, minor,
                                        EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                        EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT) {
        error_ = "eglCreateContext failed for OpenGL " + std::to_string(major) + "." + std::to_string(minor);
        return false;
    }
    context_ = context;
    if (!MakeCurrent()) {
        error_ = "eglMakeCurrent failed";
        Release();
        return false;
    }
    return true;
}

bool HeadlessContext::MakeCurrent() const {
    if (context_ == nullptr) return false;
    return eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_) == EGL_TRUE;
}

void HeadlessContext::ReleaseCurrent() {
    EGLDisplay display = eglGetCurrentDisplay();
    if (display != EGL_NO_DISPLAY) eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

void HeadlessContext::Release() {
    if (context_ != nullptr) {
        // EGL puts off destroying a context while it is current, so it is unbound from this thread
        // first.
        if (eglGetCurrentContext() == context_) ReleaseCurrent();
        eglDestroyContext(display_, context_);
    }
    context_ = nullptr;
    // The display stays initialised: other contexts of the process share it.
    display_ = nullptr;
}
