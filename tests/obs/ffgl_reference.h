// The FFGL plugin's output for a picture, for the OBS filter to be compared
// with: Velvora.so loaded through plugMain on a headless context, a still
// picture played at 30 frames per second, the last frame read back.
#pragma once
#include <string>

#include "host/picture.h"

// False with a one-line reason in *error.
bool RunFfglPlugin(const Picture& input, int frames, Picture* output, std::string* error);
