// The effect's plugin information record, made during static initialisation
// of the library; the plugMain dispatcher answers the host from it.
#pragma once
#include "platform/plugin_info.h"

const CFFGLPluginInfo& PluginIdentity();
