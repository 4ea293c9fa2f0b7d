// The command line of `velvora`: its two commands and their options.
#pragma once
#include <string>
#include <vector>

struct CommandLine {
    std::string command;  // "run", "params" or "faces"
    std::string input;
    std::string output;
    std::string json;  // faces: where to write the per-frame face tables
    std::string plugin;  // empty: Velvora.so next to the executable
    std::vector<std::string> settings;  // "Name=value", in order
    bool sideBySide = false;
    int frames = 0;  // 0: not given
    int copies = 1;  // run: copies of the effect on one context over the same input
};

// False with a one-line reason for anything it does not understand.
bool ParseCommandLine(int argc, char** argv, CommandLine* line, std::string* error);
const char* UsageText();
// Velvora.so in the folder of the running executable.
std::string DefaultPluginPath();
