// The plugin information a host reads before it creates any instance. The
// library registers exactly one record from a static initialiser.
#pragma once
#include "ffgl/ffgl_abi.h"

class CFFGLPlugin;
typedef CFFGLPlugin* (*PluginFactory)();

class CFFGLPluginInfo {
public:
    CFFGLPluginInfo(PluginFactory factory, const char* uniqueId, const char* name, FFUInt32 apiMajor,
                    FFUInt32 apiMinor, FFUInt32 pluginMajor, FFUInt32 pluginMinor, FFUInt32 type,
                    const char* description, const char* about);
    ~CFFGLPluginInfo();

    const PluginInfoStruct* Info() const { return &info_; }
    const PluginExtendedInfoStruct* ExtendedInfo() const { return &extended_; }
    CFFGLPlugin* Create() const { return factory_(); }
    const char* ShortName() const { return shortName_; }

private:
    PluginFactory factory_;
    PluginInfoStruct info_;
    PluginExtendedInfoStruct extended_;
    char shortName_[17];
};

// The registered record, or nullptr before registration / after unload.
const CFFGLPluginInfo* RegisteredPluginInfo();
