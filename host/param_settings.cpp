/*
 * Turns "Name=value" texts into parameter indexes and float values by looking them up in the
 * plugin's parameter table. ResolveSettings feeds the texts to ResolveSetting in order, prints
 * clamp warnings and stops at the first error; MatteAlphaWanted reads a list so resolved. Labels
 * and words are tried before numbers, and nothing here sends a value to the plugin.
 */
#include "host/param_settings.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <algorithm>

namespace {

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string Trim(const std::string& text) {
    size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return std::string();
    size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// Accepts the text only if strtof consumes all of it and the result is finite, so "0.5x", "inf"
// and "nan" fail; value is left untouched on failure.
bool ParseNumber(const std::string& text, float* value) {
    if (text.empty()) return false;
    char* end = nullptr;
    float number = std::strtof(text.c_str(), &end);
    if (end == nullptr || *end != '\0' || !std::isfinite(number)) return false;
    *value = number;
    return true;
}

}  // namespace

std::string ParamTypeName(FFUInt32 type) {
    switch (type) {
        case FF_TYPE_BOOLEAN: return "boolean";
        case FF_TYPE_EVENT: return "event";
        case FF_TYPE_STANDARD: return "standard";
        case FF_TYPE_OPTION: return "option";
        case FF_TYPE_INTEGER: return "integer";
        case FF_TYPE_TEXT: return "text";
        default: return "type " + std::to_string(type);
    }
}

bool ResolveSetting(const PluginClient& plugin, const std::string& text, ParamSetting* setting, std::string* error) {
    // The first '=' splits the text, so a value may contain further ones but a name may not. "
    // Alpha = Person" gives "Alpha" and "Person" after trimming.
    size_t equals = text.find('=');
    if (equals == std::string::npos) {
        *error = "--set needs \"Name=value\", not '" + text + "'";
        return false;
    }
    std::string name = Trim(text.substr(0, equals));
    std::string valueText = Trim(text.substr(equals + 1));
    int index = plugin.FindParam(name);
    if (index < 0) {
        *error = "unknown parameter '" + name + "' (velvora params lists them)";
        return false;
    }
    const PluginParam& param = plugin.Params()[static_cast<size_t>(index)];
    setting->index = param.index;
    if (param.type == FF_TYPE_TEXT) {
        *error = "parameter '" + name + "' takes text, which velvora cannot set";
        return false;
    }
    if (param.type == FF_TYPE_OPTION) {
        for (size_t e = 0; e < param.elementNames.size(); ++e) {
            // Labels match without regard to case. What is stored is the option's own value at
            // that position, not the position itself, so both lists must run in parallel.
            if (Lower(param.elementNames[e]) == Lower(valueText)) {
                setting->value = param.elementValues[e];
                return true;
            }
        }
    }
    if (param.type == FF_TYPE_BOOLEAN) {
        std::string word = Lower(valueText);
        if (word == "on" || word == "true" || word == "off" || word == "false") {
            setting->value = (word == "on" || word == "true") ? 1.f : 0.f;
            return true;
        }
    }
    // Also tried for options and booleans whose text matched no word above. An option must then
    // equal one of its values exactly; it is not clamped.
    bool number = ParseNumber(valueText, &setting->value);
    if (param.type == FF_TYPE_OPTION) {
        for (float option : param.elementValues)
            if (number && option == setting->value) return true;
        *error = "'" + valueText + "' is not an option of '" + name + "' (velvora params lists them)";
        return false;
    }
    if (!number) {
        *error = "value of '" + name + "' is not a number: '" + valueText + "'";
        return false;
    }
    // The plugin would clamp silently; the user learns the range instead.
    const float asked = setting->value;
    // With a range of 0 to 1, asking for 1.5 stores 1 and warns "1 is the largest; using 1 (range
    // 0 to 1)"; a value inside the range stays equal to asked and leaves warning empty.
    setting->value = std::min(std::max(asked, param.minimum), param.maximum);
    if (setting->value != asked) {
        char range[96];
        std::snprintf(range, sizeof(range), "%g is the %s; using %g (range %g to %g)", setting->value,
                      asked > param.maximum ? "largest" : "smallest", setting->value, param.minimum, param.maximum);
        setting->warning = "'" + name + "=" + valueText + "': " + range;
    }
    return true;
}

bool ResolveSettings(const PluginClient& plugin, const std::vector<std::string>& texts,
                     std::vector<ParamSetting>* settings, std::string* error) {
    for (const std::string& text : texts) {
        ParamSetting setting;
        // Settings resolved before the failing one stay in the list.
        if (!ResolveSetting(plugin, text, &setting, error)) return false;
        if (!setting.warning.empty()) std::fprintf(stderr, "velvora: warning: %s\n", setting.warning.c_str());
        settings->push_back(setting);
    }
    return true;
}

// The last setting of the parameter wins, so 1 followed by 0 gives false. Without such a setting
// the result is false, whatever the plugin's default.
bool MatteAlphaWanted(const PluginClient& plugin, const std::vector<ParamSetting>& settings) {
    const int alpha = plugin.FindParam("Alpha");
    bool person = false;
    for (const ParamSetting& setting : settings)
        if (alpha >= 0 && setting.index == FFUInt32(alpha)) person = setting.value > 0.5f;
    return person;
}
