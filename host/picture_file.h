// PNG and JPEG files in and out, chosen by the file name's extension.
#pragma once
#include <string>

#include "host/picture.h"

// True for names ending in .png, .jpg or .jpeg (any case).
bool IsPictureFileName(const std::string& path);

// False with a one-line reason in *error (missing, unreadable, corrupt).
bool ReadPicture(const std::string& path, Picture* picture, std::string* error);
// Writes exactly `path`; the format comes from its extension. A JPEG drops alpha.
bool WritePicture(const std::string& path, const Picture& picture, std::string* error);
