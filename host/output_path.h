// Checks on an output path made before any work, so a bad one fails at once,
// naming the path the user gave: a folder, or a video name whose extension
// FFmpeg has no format for.
#pragma once
#include <string>

// False with a one-line reason when `path` names an existing folder.
bool OutputIsNotAFolder(const std::string& path, std::string* error);
// False with a one-line reason when FFmpeg cannot write a video under this
// name's extension (tried on one tiny frame in a scratch folder).
bool VideoOutputFormatKnown(const std::string& path, std::string* error);
