// The host side of the FFGL boundary: loads a plugin library and talks to it
// only through plugMain, exactly as a video host does. Used by the command-line
// host and by the tests, so the tests see the plugin the way a host sees it.
#pragma once
#include <string>
#include <vector>

#include "platform/ffgl_abi.h"

// One parameter as the host reads it from the plugin.
struct PluginParam {
    FFUInt32 index = 0;
    std::string name;
    std::string displayName;  // empty when the plugin gives none: hosts show the name
    std::string group;
    FFUInt32 type = 0;
    float defaultValue = 0.f;
    float minimum = 0.f;
    float maximum = 1.f;
    std::vector<std::string> elementNames;  // option parameters only
    std::vector<float> elementValues;
};

class PluginClient {
public:
    PluginClient() = default;
    PluginClient(const PluginClient&) = delete;
    PluginClient& operator=(const PluginClient&) = delete;
    ~PluginClient() { Unload(); }

    // Opens the library, entry points, log callback, FF_INITIALISE_V2, info and the
    // parameter table. False leaves the client unloaded, with Error() set.
    bool Load(const std::string& path);
    // The same through entry points linked into this program (no dlopen).
    bool LoadLinked(FFMainFunction main, FFSetLogCallbackFunction setLog);
    // FF_DEINITIALISE and dlclose. Instances must be gone.
    void Unload();
    bool Loaded() const { return main_ != nullptr; }
    const std::string& Error() const { return error_; }

    const PluginInfoStruct& Info() const { return info_; }
    std::string Name() const;  // the 16-byte name field as text
    std::string UniqueId() const;
    const PluginExtendedInfoStruct& ExtendedInfo() const { return extendedInfo_; }
    FFUInt32 Capability(FFUInt32 capability) const;
    const std::vector<PluginParam>& Params() const { return params_; }
    // Index of the parameter with this name (or display name), -1 if none.
    int FindParam(const std::string& name) const;

    // Plain plugMain call, for codes and arguments the helpers below do not cover.
    FFMixed Call(FFUInt32 code, FFMixed input, FFInstanceID instance = nullptr) const;
    FFMixed Call(FFUInt32 code, FFUInt32 input, FFInstanceID instance = nullptr) const;
    FFMixed Call(FFUInt32 code, void* input, FFInstanceID instance = nullptr) const;

    // Needs the host's GL context current. Null when the plugin refuses.
    FFInstanceID Instantiate(const FFGLViewportStruct& viewport) const;
    FFResult Deinstantiate(FFInstanceID instance) const;
    FFResult SetParam(FFInstanceID instance, FFUInt32 index, float value) const;
    float GetParam(FFInstanceID instance, FFUInt32 index) const;
    // Display text of the parameter; nullptr-answer gives an empty string.
    std::string DisplayText(FFInstanceID instance, FFUInt32 index) const;
    FFResult SetTime(FFInstanceID instance, double seconds) const;
    // One frame: the host's framebuffer must be bound and its viewport set.
    FFResult Process(FFInstanceID instance, const FFGLTextureStruct* input, FFUInt32 hostFramebuffer) const;

    // Every line the plugin has logged in this process, oldest first. Lines
    // also go to stderr with the prefix "[plugin] " unless silenced.
    static std::vector<std::string> LogLines();
    static void ClearLog();
    static void EchoLog(bool echo);

private:
    bool Start(FFMainFunction main, FFSetLogCallbackFunction setLog, const std::string& path);
    bool ReadParams();
    std::string ReadString(FFUInt32 code, FFUInt32 index) const;
    void Fail(const std::string& message);

    // Room a host offers for a group or display name.
    static constexpr FFUInt32 kStringBufferSize = 256;

    void* library_ = nullptr;
    FFMainFunction main_ = nullptr;
    bool initialised_ = false;
    PluginInfoStruct info_{};
    PluginExtendedInfoStruct extendedInfo_{};
    std::vector<PluginParam> params_;
    std::string error_;
};
