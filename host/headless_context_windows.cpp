// Windows: WGL needs a window's device context even to render off screen, so
// each context gets a small hidden window of its own (CS_OWNDC keeps its DC
// for the window's life). A legacy context is made first only to reach
// wglCreateContextAttribsARB, which gives the core-profile one.
#include "host/headless_context.h"

#include <windows.h>

#include <GL/gl.h>
#include <GL/wglext.h>

namespace {

const char kWindowClass[] = "VelvoraHeadlessGL";

// The static initialiser runs once per process, since registering the same class name a second
// time would fail. A failure is kept too: later calls return false without trying again.
bool RegisterWindowClass() {
    static const bool registered = [] {
        WNDCLASSA windowClass{};
        windowClass.style = CS_OWNDC;
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = kWindowClass;
        return RegisterClassA(&windowClass) != 0;
    }();
    return registered;
}

// Windows lets a window's pixel format be set only once, and wglCreateContext needs it set, so
// this runs once on each new window before any context is made.
bool SetPixelFormatFor(HDC dc) {
    PIXELFORMATDESCRIPTOR format{};
    format.nSize = sizeof(format);
    format.nVersion = 1;
    format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    format.iPixelType = PFD_TYPE_RGBA;
    format.cColorBits = 32;
    format.cDepthBits = 24;
    format.iLayerType = PFD_MAIN_PLANE;
    const int index = ChoosePixelFormat(dc, &format);
    return index != 0 && SetPixelFormat(dc, index, &format);
}

// The core-profile context through a temporary legacy one; nullptr on failure.
HGLRC CreateCoreContext(HDC dc, int major, int minor) {
    HGLRC legacy = wglCreateContext(dc);
    if (legacy == nullptr || !wglMakeCurrent(dc, legacy)) {
        if (legacy != nullptr) wglDeleteContext(legacy);
        return nullptr;
    }
    // wglGetProcAddress finds extension functions only while a context is current, hence the
    // legacy one bound above. A null pointer here ends up as a null context.
    auto createContextAttribs = reinterpret_cast<PFNWGLCREATECONTEXTATTRIBSARBPROC>(
        reinterpret_cast<void*>(wglGetProcAddress("wglCreateContextAttribsARB")));
    const int attributes[] = {WGL_CONTEXT_MAJOR_VERSION_ARB, major, WGL_CONTEXT_MINOR_VERSION_ARB, minor,
                              WGL_CONTEXT_PROFILE_MASK_ARB, WGL_CONTEXT_CORE_PROFILE_BIT_ARB, 0};
    HGLRC context = createContextAttribs != nullptr ? createContextAttribs(dc, nullptr, attributes) : nullptr;
    // Unbinds before deleting, and leaves no context current on the thread: Create has to call
    // MakeCurrent afterwards, and whatever was current before is no longer so.
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(legacy);
    return context;
}

}  // namespace

bool HeadlessContext::Create(int major, int minor) {
    Release();
    if (!RegisterWindowClass()) {
        error_ = "RegisterClass failed";
        return false;
    }
    HWND window = CreateWindowA(kWindowClass, "Velvora", WS_OVERLAPPEDWINDOW, 0, 0, 16, 16, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    if (window == nullptr) {
        error_ = "CreateWindow failed";
        return false;
    }
    // Stored as soon as the window exists, so that Release destroys it on each failure below.
    display_ = window;
    HDC dc = GetDC(window);
    if (dc == nullptr || !SetPixelFormatFor(dc)) {
        error_ = "no OpenGL pixel format";
        Release();
        return false;
    }
    HGLRC context = CreateCoreContext(dc, major, minor);
    if (context == nullptr) {
        error_ = "wglCreateContextAttribsARB failed for OpenGL " + std::to_string(major) + "." + std::to_string(minor);
        Release();
        return false;
    }
    context_ = context;
    if (!MakeCurrent()) {
        error_ = "wglMakeCurrent failed";
        Release();
        return false;
    }
    return true;
}

bool HeadlessContext::MakeCurrent() const {
    if (context_ == nullptr) return false;
    // With CS_OWNDC each GetDC returns the window's one permanent DC, so no ReleaseDC has to
    // follow.
    return wglMakeCurrent(GetDC(static_cast<HWND>(display_)), static_cast<HGLRC>(context_)) == TRUE;
}

void HeadlessContext::ReleaseCurrent() { wglMakeCurrent(nullptr, nullptr); }

// The context goes before the window whose DC it was made for. DestroyWindow works only on the
// thread that created the window, so Release, and with it the destructor and a repeated Create,
// belongs on the thread that called Create.
void HeadlessContext::Release() {
    if (context_ != nullptr) {
        if (wglGetCurrentContext() == static_cast<HGLRC>(context_)) ReleaseCurrent();
        wglDeleteContext(static_cast<HGLRC>(context_));
    }
    context_ = nullptr;
    if (display_ != nullptr) DestroyWindow(static_cast<HWND>(display_));
    display_ = nullptr;
}
