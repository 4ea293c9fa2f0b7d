// The GL side of one effect run, as a video host holds it: a headless context,
// the host's frame objects and one plugin instance with its parameters set.
// Torn down in reverse with the context current.
#pragma once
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
    // settings; false with a one-line reason.
    bool Start(int width, int height, const std::vector<ParamSetting>& settings, std::string* error);

    bool Upload(const Picture& picture) { return frame_.Upload(picture); }
    // One frame at the given host time into the output framebuffer.
    bool Process(double seconds, std::string* error);
    bool ReadOutput(Picture* result, std::string* error);

    FFInstanceID Instance() const { return instance_; }

private:
    const PluginClient& plugin_;
    HeadlessContext context_;
    HostFrame frame_;
    FFInstanceID instance_ = nullptr;
};
