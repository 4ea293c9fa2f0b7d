/*
 * Reads a PAM header key by key, accepts just the 8-bit RGBA form, and then reads all rows in one
 * block.
 */
#include "tests/windows/pam_picture.h"

#include <cstdio>
#include <fstream>
#include <sstream>

bool ReadPam(const std::string& path, Picture* picture, std::string* error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        *error = "cannot open " + path;
        return false;
    }
    std::string magic, key;
    file >> magic;
    int width = 0, height = 0, depth = 0, maxValue = 0;
    // Keys may come in any order. A header that ends before ENDHDR leaves the loop through the
    // failed read and is rejected below.
    while (file >> key && key != "ENDHDR") {
        if (key == "WIDTH") file >> width;
        else if (key == "HEIGHT") file >> height;
        else if (key == "DEPTH") file >> depth;
        else if (key == "MAXVAL") file >> maxValue;
        else file.ignore(1 << 10, '\n');  // TUPLTYPE and comments
    }
    // Without this, the newline would become the first pixel byte and shift the whole picture by
    // one.
    file.get();  // the newline after ENDHDR
    if (magic != "P7" || key != "ENDHDR" || width < 1 || height < 1 || depth != 4 || maxValue != 255) {
        *error = path + " is not an 8-bit RGBA PAM picture";
        return false;
    }
    picture->Resize(width, height);
    file.read(reinterpret_cast<char*>(picture->rgba.data()), static_cast<std::streamsize>(picture->rgba.size()));
    if (!file) {
        *error = path + " ends early";
        return false;
    }
    return true;
}
