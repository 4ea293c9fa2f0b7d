// PAM pictures (a text header, then raw 8-bit RGBA rows, top row first): the
// test pictures as the build decodes them for a program without an image
// library.
#pragma once
#include <string>

#include "host/picture.h"

// False with a one-line reason in *error; only RGB_ALPHA pictures of depth 4.
bool ReadPam(const std::string& path, Picture* picture, std::string* error);
