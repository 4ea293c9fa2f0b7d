// "Name=value" settings from the command line, resolved against the plugin's
// parameter table as the host read it.
#pragma once
#include <string>
#include <vector>

#include "host/plugin_client.h"

struct ParamSetting;
// Whether the settings put "Alpha" on "Person": the output's alpha is then
// the person matte over the picture's own (straight) colour.
bool MatteAlphaWanted(const PluginClient& plugin, const std::vector<ParamSetting>& settings);

struct ParamSetting {
    FFUInt32 index = 0;
    float value = 0.f;
    std::string warning;  // set when the value was clamped into the parameter's range
};

// The name is a parameter name or display name. The value is a number; an
// option also takes one of its labels, a boolean also on/off/true/false.
// False with a one-line reason: unknown name, not a number, no such option.
bool ResolveSetting(const PluginClient& plugin, const std::string& text, ParamSetting* setting, std::string* error);
// Every --set of a command in order; false at the first that does not resolve.
// Values outside a parameter's range are clamped, with one warning line each.
bool ResolveSettings(const PluginClient& plugin, const std::vector<std::string>& texts,
                     std::vector<ParamSetting>* settings, std::string* error);

// How the parameter type reads in the table: "standard", "option", ...
std::string ParamTypeName(FFUInt32 type);
