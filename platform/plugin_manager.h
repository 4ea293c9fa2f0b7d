// The parameter registry of a plugin: what a host learns about each parameter
// (name, display name, group, type, default, range, option elements) and the
// input counts. Filled by the effect's constructor.
#pragma once
#include <string>
#include <vector>

#include "platform/ffgl_abi.h"

struct ParamElement {
    std::string name;
    float value = 0.f;
};

struct ParamInfo {
    std::string name;
    std::string displayName;
    std::string group;
    FFUInt32 type = FF_TYPE_STANDARD;
    float defaultValue = 0.f;
    RangeStruct range = {0.f, 1.f};
    std::vector<ParamElement> elements;
};

class CFFGLPluginManager {
public:
    CFFGLPluginManager() = default;
    virtual ~CFFGLPluginManager() = default;

    FFUInt32 GetNumParams() const { return static_cast<FFUInt32>(params_.size()); }
    // nullptr for an index that was never registered.
    const ParamInfo* GetParamInfo(FFUInt32 index) const;
    FFUInt32 GetMinInputs() const { return minInputs_; }
    FFUInt32 GetMaxInputs() const { return maxInputs_; }

protected:
    void SetMinInputs(FFUInt32 count) { minInputs_ = count; }
    void SetMaxInputs(FFUInt32 count) { maxInputs_ = count; }

    // A standard parameter's default is clamped into [0, 1], as hosts expect of
    // that type; callers with a wider range overwrite it through FindParamInfo.
    void SetParamInfo(FFUInt32 index, const char* name, FFUInt32 type, float defaultValue);
    void SetParamInfo(FFUInt32 index, const char* name, FFUInt32 type, bool defaultValue);
    void SetOptionParamInfo(FFUInt32 index, const char* name, FFUInt32 elementCount, float defaultValue);
    void SetParamElementInfo(FFUInt32 index, FFUInt32 element, const char* name, float value);
    void SetParamRange(FFUInt32 index, float minimum, float maximum);
    void SetParamGroup(FFUInt32 index, const char* group);
    // We never notify the host: display names are fixed at construction.
    void SetParamDisplayName(FFUInt32 index, const char* displayName, bool notifyHost);
    ParamInfo* FindParamInfo(FFUInt32 index);

private:
    ParamInfo& Slot(FFUInt32 index);

    std::vector<ParamInfo> params_;
    FFUInt32 minInputs_ = 0;
    FFUInt32 maxInputs_ = 0;
};
