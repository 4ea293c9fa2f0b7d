/*
 * Keeps the parameters in a vector whose position is the parameter index. Registering an index
 * creates its record or overwrites the basic fields; the element, range, group and display name
 * setters do nothing for an index without a record, so registration comes first. It also resets
 * range and display name, so custom ones must be set after it.
 */
#include "platform/plugin_manager.h"

#include <algorithm>

const ParamInfo* CFFGLPluginManager::GetParamInfo(FFUInt32 index) const {
    return index < params_.size() ? &params_[index] : nullptr;
}

ParamInfo* CFFGLPluginManager::FindParamInfo(FFUInt32 index) {
    return index < params_.size() ? &params_[index] : nullptr;
}

ParamInfo& CFFGLPluginManager::Slot(FFUInt32 index) {
    // Indices may come in any order: registering 5 first also creates default records 0 to 4,
    // which GetNumParams counts. Growing can move the records, so pointers taken earlier must not
    // be used afterwards.
    if (index >= params_.size()) params_.resize(index + 1);
    return params_[index];
}

void CFFGLPluginManager::SetParamInfo(FFUInt32 index, const char* name, FFUInt32 type, float defaultValue) {
    ParamInfo& info = Slot(index);
    info.name = name;
    info.displayName = name;
    info.type = type;
    // Only the standard type is clamped: a default of 3 becomes 1 there, but stays 3 for an
    // integer parameter.
    info.defaultValue = type == FF_TYPE_STANDARD ? std::min(std::max(defaultValue, 0.f), 1.f) : defaultValue;
    info.range = {0.f, 1.f};
}

void CFFGLPluginManager::SetParamInfo(FFUInt32 index, const char* name, FFUInt32 type, bool defaultValue) {
    SetParamInfo(index, name, type, defaultValue ? 1.f : 0.f);
}

void CFFGLPluginManager::SetOptionParamInfo(FFUInt32 index, const char* name, FFUInt32 elementCount,
                                            float defaultValue) {
    ParamInfo& info = Slot(index);
    info.name = name;
    info.displayName = name;
    info.type = FF_TYPE_OPTION;
    info.defaultValue = defaultValue;
    // Drops elements from an earlier registration; names and values are blank until
    // SetParamElementInfo fills them.
    info.elements.assign(elementCount, ParamElement{});
    // Four elements give the range 0 to 3. The count is unsigned, so zero is handled apart: 0 - 1
    // would wrap to a huge maximum.
    info.range = {0.f, elementCount > 0 ? static_cast<float>(elementCount - 1) : 0.f};
}

void CFFGLPluginManager::SetParamElementInfo(FFUInt32 index, FFUInt32 element, const char* name, float value) {
    ParamInfo* info = FindParamInfo(index);
    if (info == nullptr || element >= info->elements.size()) return;
    info->elements[element].name = name;
    info->elements[element].value = value;
}

void CFFGLPluginManager::SetParamRange(FFUInt32 index, float minimum, float maximum) {
    if (ParamInfo* info = FindParamInfo(index)) info->range = {minimum, maximum};
}

void CFFGLPluginManager::SetParamGroup(FFUInt32 index, const char* group) {
    if (ParamInfo* info = FindParamInfo(index)) info->group = group;
}

void CFFGLPluginManager::SetParamDisplayName(FFUInt32 index, const char* displayName, bool) {
    if (ParamInfo* info = FindParamInfo(index)) info->displayName = displayName;
}
