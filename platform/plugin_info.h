// The plugin information a host reads before it creates any instance. The
// effect defines exactly one record, made during static initialisation, and
// the dispatcher asks it for that record.
#pragma once
#include "platform/ffgl_abi.h"

class CFFGLPlugin;
typedef CFFGLPlugin* (*PluginFactory)();

class CFFGLPluginInfo {
public:
    CFFGLPluginInfo(PluginFactory factory, const char* uniqueId, const char* name, FFUInt32 apiMajor,
                    FFUInt32 apiMinor, FFUInt32 pluginMajor, FFUInt32 pluginMinor, FFUInt32 type,
                    const char* description, const char* about);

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
