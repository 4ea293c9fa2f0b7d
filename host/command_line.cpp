/*
 * Fills a CommandLine in one left-to-right pass: the command word comes first, then options and
 * file names in any mix. The command decides which options are known, so a word that is valid for
 * one command can be refused for another. File names are gathered during the pass and counted only
 * after it. Parsing stops at the first problem with its reason in *error, and the CommandLine may
 * then be partly filled.
 */
#include "host/command_line.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

const char* UsageText() {
    return "usage: velvora run INPUT OUTPUT [--set \"Name=value\"]... [--plugin PATH] [--side-by-side] [--frames N]\n"
           "                   [--copies N]\n"
           "       velvora params [--plugin PATH]\n"
           "       velvora faces INPUT [--json FILE] [--set \"Name=value\"]... [--plugin PATH] [--frames N]\n"
           "INPUT and OUTPUT are both pictures (.png, .jpg, .jpeg) or both videos (anything ffmpeg reads and writes).\n"
           "  --set \"Name=value\"  a parameter by name or display name; options also take a label, booleans on/off\n"
           "  --side-by-side      write before|after\n"
           "  --frames N          a picture runs N frames and writes the last (default 1; faces: 30); a video stops after N\n"
           "  --copies N          run N copies of the effect over the same input, as a host with the same\n"
           "                      camera on N layers does (1 to 16; the first copy's result is written)\n"
           "  --plugin PATH       the plugin library (default: Velvora.so next to velvora)\n"
           "  --json FILE         faces: every reported frame's face tables (slots, pose, 468 landmarks)\n"
           "Exit status: 0 done, 1 the plugin or GL failed, 2 bad input.\n";
}

// readlink adds no terminator, so the string is built from the length it returns. For
// "/opt/v/velvora" the last slash is at 6 and substr(0, 7) keeps "/opt/v/". With no slash, npos +
// 1 wraps to 0 and only the library name is left.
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
    const bool runs = line->command == "run" || line->command == "faces";
    if (!runs && line->command != "params") {
        *error = "unknown command '" + line->command + "'";
        return false;
    }
    std::vector<std::string> positional;
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        // Takes the next argument as the value whatever it looks like, so "--plugin --frames"
        // makes "--frames" the path. It moves the loop's own i, captured by reference, so the
        // value is not read again as an option or a file name.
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
        } else if (arg == "--set" && runs) {
            std::string setting;
            if (!value(&setting)) return false;
            line->settings.push_back(setting);
        } else if (arg == "--side-by-side" && line->command == "run") {
            line->sideBySide = true;
        } else if (arg == "--frames" && runs) {
            std::string count;
            if (!value(&count)) return false;
            char* end = nullptr;
            errno = 0;
            long frames = std::strtol(count.c_str(), &end, 10);
            // strtol stops at the first character that is no digit: "12x" leaves end at the x and
            // is refused. errno is cleared before the call because strtol sets it only on
            // overflow. The lower limit of 1 keeps 0 free to mean "not given".
            if (count.empty() || *end != '\0' || errno != 0 || frames < 1 || frames > 1000000) {
                *error = "--frames needs a whole number from 1 to 1000000, not '" + count + "'";
                return false;
            }
            line->frames = static_cast<int>(frames);
        } else if (arg == "--copies" && line->command == "run") {
            std::string count;
            if (!value(&count)) return false;
            char* end = nullptr;
            errno = 0;
            long copies = std::strtol(count.c_str(), &end, 10);
            if (count.empty() || *end != '\0' || errno != 0 || copies < 1 || copies > 16) {
                *error = "--copies needs a whole number from 1 to 16, not '" + count + "'";
                return false;
            }
            line->copies = static_cast<int>(copies);
        } else if (arg == "--json" && line->command == "faces") {
            if (!value(&line->json)) return false;
        } else if (arg.size() > 1 && arg[0] == '-') {
            *error = "unknown option '" + arg + "' for " + line->command;
            return false;
        } else {
            positional.push_back(arg);
        }
    }
    // params wants no file names, so a stray word after it is an error rather than being ignored.
    size_t wanted = line->command == "run" ? 2 : (line->command == "faces" ? 1 : 0);
    if (positional.size() != wanted) {
        *error = line->command == "run"     ? "run needs INPUT and OUTPUT"
                 : line->command == "faces" ? "faces needs one INPUT"
                                            : "params takes no file names";
        return false;
    }
    if (wanted == 1) line->input = positional[0];
    if (wanted == 2) {
        line->input = positional[0];
        line->output = positional[1];
    }
    // An explicit --plugin "" also gets the default, since empty stands for "not given".
    if (line->plugin.empty()) line->plugin = DefaultPluginPath();
    return true;
}
