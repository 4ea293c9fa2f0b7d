// The GL side of one effect run, as a video host holds it: a headless context,
// the host's frame objects and one plugin instance with its parameters set.
// Torn down in reverse with the context current.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "host/frame_io.h"
#include "host/headless_context.h"
#include "host/param_settings.h"
#include "host/plugin_client.h"

class EffectSession {
public:
    explicit EffectSession(const PluginClient& plugin) : plugin_(plugin) {}
    EffectSession(const EffectSession&) = delete;
    EffectSession& operator=(const EffectSession&) = delete;
    ~EffectSession();

    // Context, entry points, a width x height frame, the instance and its
    // settings; false with a one-line reason. More copies each draw the same
    // input into a framebuffer of their own, after the first.
    bool Start(int width, int height, const std::vector<ParamSetting>& settings, std::string* error,
               int copies = 1);

    bool Upload(const Picture& picture) { return frame_.Upload(picture); }
    // One frame at the given host time into the output framebuffer (every
    // copy in turn; the first copy's output is the one read).
    bool Process(double seconds, std::string* error);
    bool ReadOutput(Picture* result, std::string* error);

    FFInstanceID Instance() const { return instance_; }
    // The output's alpha is the person matte (settings put "Alpha" on "Person").
    bool MatteAlpha() const { return matteAlpha_; }

private:
    const PluginClient& plugin_;
    HeadlessContext context_;
    HostFrame frame_;
    FFInstanceID instance_ = nullptr;
    bool matteAlpha_ = false;
    std::vector<std::unique_ptr<HostFrame>> copyTargets_;
    std::vector<FFInstanceID> copies_;
};
