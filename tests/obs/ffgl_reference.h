// The FFGL plugin's output for a picture, for the OBS filter to be compared
// with: Velvora.so loaded through plugMain on a headless context, a still
// picture played at 30 frames per second, the last frame read back.
#pragma once
#include <string>
#include <vector>

#include "host/picture.h"
#include "host/plugin_client.h"

// Also gives the parameter table as an FFGL host reads it. False with a
// one-line reason in *error.
bool RunFfglPlugin(const Picture& input, int frames, Picture* output, std::vector<PluginParam>* params,
                   std::string* error);
