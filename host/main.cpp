// velvora: a command-line FFGL host for our effect plugin.
#include <csignal>
#include <cstdio>
#include <string>

#include "host/command_line.h"
#include "host/commands.h"

void PrintError(const std::string& message) { std::fprintf(stderr, "velvora: error: %s\n", message.c_str()); }

int main(int argc, char** argv) {
    // A helper process that dies must not take us with it through a pipe.
    std::signal(SIGPIPE, SIG_IGN);
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::fputs(UsageText(), stdout);
        return 0;
    }
    CommandLine line;
    std::string error;
    if (!ParseCommandLine(argc, argv, &line, &error)) {
        PrintError(error + " (velvora --help shows the usage)");
        return kExitBadInput;
    }
    return line.command == "run" ? RunCommand(line) : ParamsCommand(line);
}
