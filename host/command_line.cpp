#include "host/command_line.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

const char* UsageText() {
    return "usage: velvora run INPUT OUTPUT [--set \"Name=value\"]... [--plugin PATH] [--side-by-side] [--frames N]\n"
           "       velvora params [--plugin PATH]\n"
           "INPUT and OUTPUT are both pictures (.png, .jpg, .jpeg) or both videos (anything ffmpeg reads and writes).\n"
           "  --set \"Name=value\"  a parameter by name or display name; options also take a label, booleans on/off\n"
           "  --side-by-side      write before|after\n"
           "  --frames N          a picture runs N frames and writes the last (default 1); a video stops after N\n"
           "  --plugin PATH       the plugin library (default: Velvora.so next to velvora)\n"
           "Exit status: 0 done, 1 the plugin or GL failed, 2 bad input.\n";
}

std::string DefaultPluginPath() {
    char path[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0) return "Velvora.so";
    std::string executable(path, static_cast<size_t>(length));
    size_t slash = executable.find_last_of('/');
    return executable.substr(0, slash + 1) + "Velvora.so";
}

bool ParseCommandLine(int argc, char** argv, CommandLine* line, std::string* error) {
    if (argc < 2) {
        *error = "no command given";
        return false;
    }
    line->command = argv[1];
    if (line->command != "run" && line->command != "params") {
        *error = "unknown command '" + line->command + "'";
        return false;
    }
    std::vector<std::string> positional;
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&](std::string* target) {
            if (i + 1 >= argc) {
                *error = "option " + arg + " needs a value";
                return false;
            }
            *target = argv[++i];
            return true;
        };
        if (arg == "--plugin") {
            if (!value(&line->plugin)) return false;
        } else if (arg == "--set" && line->command == "run") {
            std::string setting;
            if (!value(&setting)) return false;
            line->settings.push_back(setting);
        } else if (arg == "--side-by-side" && line->command == "run") {
            line->sideBySide = true;
        } else if (arg == "--frames" && line->command == "run") {
            std::string count;
            if (!value(&count)) return false;
            char* end = nullptr;
            errno = 0;
            long frames = std::strtol(count.c_str(), &end, 10);
            if (count.empty() || *end != '\0' || errno != 0 || frames < 1 || frames > 1000000) {
                *error = "--frames needs a whole number from 1 to 1000000, not '" + count + "'";
                return false;
            }
            line->frames = static_cast<int>(frames);
        } else if (arg.size() > 1 && arg[0] == '-') {
            *error = "unknown option '" + arg + "' for " + line->command;
            return false;
        } else {
            positional.push_back(arg);
        }
    }
    size_t wanted = line->command == "run" ? 2 : 0;
    if (positional.size() != wanted) {
        *error = line->command == "run" ? "run needs INPUT and OUTPUT" : "params takes no file names";
        return false;
    }
    if (wanted == 2) {
        line->input = positional[0];
        line->output = positional[1];
    }
    if (line->plugin.empty()) line->plugin = DefaultPluginPath();
    return true;
}
