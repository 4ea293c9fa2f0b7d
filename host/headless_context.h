// A GL context with no window, made current on the calling thread: Mesa's
// surfaceless EGL platform, which works on machines without display or GPU
// (headless_context.cpp); on Windows a WGL context on a hidden window
// (headless_context_windows.cpp). Used by the command-line host and by the tests.
#pragma once
#include <string>

class HeadlessContext {
public:
    HeadlessContext() = default;
    HeadlessContext(const HeadlessContext&) = delete;
    HeadlessContext& operator=(const HeadlessContext&) = delete;
    ~HeadlessContext() { Release(); }

    // Core-profile context of at least the given version, made current.
    bool Create(int major = 4, int minor = 1);
    bool MakeCurrent() const;
    static void ReleaseCurrent();
    void Release();
    void* Handle() const { return context_; }
    const std::string& Error() const { return error_; }

private:
    void* display_ = nullptr;  // EGL display; on Windows the hidden window
    void* context_ = nullptr;
    std::string error_;
};
