// velvora params: the parameter table exactly as a host reads it through plugMain.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "host/commands.h"
#include "host/param_settings.h"
#include "host/plugin_client.h"

namespace {

// %g keeps six significant digits and drops trailing zeros, so 0.1f reads 0.1 and 1.0f reads 1.
std::string Number(float value) {
    char text[32];
    std::snprintf(text, sizeof(text), "%g", value);
    return text;
}

// Numbers the labels by position, from 0: "Off" and "Person" become "0 Off, 1 Person".
std::string Joined(const std::vector<std::string>& labels) {
    std::string text;
    for (size_t i = 0; i < labels.size(); ++i) text += (i ? ", " : "") + std::to_string(i) + " " + labels[i];
    return text;
}

}  // namespace

// Loads the plugin, prints its identity and description, then collects the parameters as rows of
// text before printing any, since a column's width is known only after the last row.
int ParamsCommand(const CommandLine& line) {
    PluginClient plugin;
    if (!plugin.Load(line.plugin)) {
        PrintError(plugin.Error());
        return kExitBadInput;
    }
    const PluginInfoStruct& info = plugin.Info();
    const PluginExtendedInfoStruct& extended = plugin.ExtendedInfo();
    std::printf("%s (%s), plugin version %u.%u, FFGL %u.%u, %s, inputs %u to %u\n", plugin.Name().c_str(),
                plugin.UniqueId().c_str(), extended.PluginMajorVersion, extended.PluginMinorVersion,
                info.APIMajorVersion, info.APIMinorVersion, info.PluginType == FF_EFFECT ? "effect" : "not an effect",
                plugin.Capability(FF_CAP_MINIMUM_INPUT_FRAMES), plugin.Capability(FF_CAP_MAXIMUM_INPUT_FRAMES));
    if (extended.Description != nullptr) std::printf("%s\n", extended.Description);
    std::printf("\n");

    // The heading row sets the number of columns: widths is sized from it, so a row pushed below
    // must not have more cells.
    std::vector<std::vector<std::string>> rows = {
        {"index", "name", "display name", "group", "type", "range", "default", "options"}};
    for (const PluginParam& param : plugin.Params()) {
        std::string defaultText = Number(param.defaultValue);
        if (param.type == FF_TYPE_OPTION) {
            // The default is held as a value, so its label is found by comparing values: a default
            // of 1 whose label is Person reads "1 (Person)".
            for (size_t e = 0; e < param.elementValues.size(); ++e)
                if (param.elementValues[e] == param.defaultValue) defaultText += " (" + param.elementNames[e] + ")";
        } else if (param.type == FF_TYPE_BOOLEAN) {
            defaultText = param.defaultValue > 0.5f ? "on" : "off";
        }
        rows.push_back({std::to_string(param.index), param.name,
                        param.displayName.empty() ? param.name : param.displayName, param.group,
                        ParamTypeName(param.type), Number(param.minimum) + " .. " + Number(param.maximum), defaultText,
                        Joined(param.elementNames)});
    }
    std::vector<size_t> widths(rows[0].size(), 0);
    for (const auto& row : rows)
        for (size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], row[c].size());
    for (const auto& row : rows) {
        std::string text;
        for (size_t c = 0; c < row.size(); ++c) {
            text += row[c];
            // Pads to the widest cell plus two blanks: "Alpha" in a column 12 wide gets 9. The
            // last cell gets none, but when it is empty the padding before it would still end the
            // line, so trailing blanks are cut below.
            if (c + 1 < row.size()) text += std::string(widths[c] - row[c].size() + 2, ' ');
        }
        while (!text.empty() && text.back() == ' ') text.pop_back();
        std::printf("%s\n", text.c_str());
    }
    return 0;
}
