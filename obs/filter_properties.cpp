/*
 * Walks the parameter table in three ways: to build the settings panel, to register defaults and
 * to read stored settings back as floats. The parameter's name is the key in each walk, so the
 * three have to agree on how a kind is stored: as a double, an integer or a bool. Defaults must be
 * registered on a settings object before a read can fall back on them.
 */
#include "obs/filter_properties.h"

namespace {

// The group property a parameter goes into, made when its first parameter comes.
obs_properties_t* GroupFor(obs_properties_t* properties, const char* group) {
    // The group's name serves as both key and label, so the second parameter of a group finds what
    // the first one added.
    if (obs_property_t* existing = obs_properties_get(properties, group))
        return obs_property_group_content(existing);
    obs_properties_t* content = obs_properties_create();
    // The group takes over content, which is freed along with properties and not here.
    obs_properties_add_group(properties, group, group, OBS_GROUP_NORMAL, content);
    return content;
}

}  // namespace

void AddParameterProperties(obs_properties_t* properties) {
    for (uint32_t i = 0; i < kParamCount; ++i) {
        const ParamDef& param = kParamTable[i];
        obs_properties_t* group = GroupFor(properties, param.group);
        switch (param.kind) {
            case ParamKind::Standard:
                obs_properties_add_float_slider(group, param.name, param.displayName, param.minimum, param.maximum,
                                                1.0);
                break;
            case ParamKind::Integer:
                obs_properties_add_int_slider(group, param.name, param.displayName, int(param.minimum),
                                              int(param.maximum), 1);
                break;
            case ParamKind::Boolean:
                obs_properties_add_bool(group, param.name, param.displayName);
                break;
            case ParamKind::Option: {
                obs_property_t* list = obs_properties_add_list(group, param.name, param.displayName,
                                                               OBS_COMBO_TYPE_LIST, OBS_COMBO_FORMAT_INT);
                int count = 0;
                const char* const* labels = OptionLabels(i, &count);
                // The stored value is the option's index. The list ends at the labels or the
                // maximum, whichever comes first: 5 labels with a maximum of 3 give entries 0 to
                // 3.
                for (int j = 0; j < count && j <= int(param.maximum); ++j) obs_property_list_add_int(list, labels[j], j);
                break;
            }
        }
    }
}

void SetParameterDefaults(obs_data_t* settings) {
    for (uint32_t i = 0; i < kParamCount; ++i) {
        const ParamDef& param = kParamTable[i];
        switch (param.kind) {
            case ParamKind::Standard:
                obs_data_set_default_double(settings, param.name, param.defaultValue);
                break;
            case ParamKind::Integer:
            case ParamKind::Option:
                // The cast drops any fraction: 2.9 would become 2.
                obs_data_set_default_int(settings, param.name, static_cast<long long>(param.defaultValue));
                break;
            case ParamKind::Boolean:
                obs_data_set_default_bool(settings, param.name, param.defaultValue > 0.5f);
                break;
        }
    }
}

void ReadParameterValues(obs_data_t* settings, float values[kParamCount]) {
    // Integers and options come back as whole floats, booleans as exactly 0 or 1.
    for (uint32_t i = 0; i < kParamCount; ++i) {
        const ParamDef& param = kParamTable[i];
        switch (param.kind) {
            case ParamKind::Standard:
                values[i] = static_cast<float>(obs_data_get_double(settings, param.name));
                break;
            case ParamKind::Integer:
            case ParamKind::Option:
                values[i] = static_cast<float>(obs_data_get_int(settings, param.name));
                break;
            case ParamKind::Boolean:
                values[i] = obs_data_get_bool(settings, param.name) ? 1.f : 0.f;
                break;
        }
    }
}
