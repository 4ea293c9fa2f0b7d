// The effect's plugin information record, made during static initialisation
// of the library; the plugMain dispatcher answers the host from it.
#pragma once
#include "platform/plugin_info.h"

const CFFGLPluginInfo& PluginIdentity();

// The start of every status line: the product and its version (the registered
// plugin version is its first two numbers).
inline constexpr char kStatusPrefix[] = "Velvora 2.0.4: ";
