// The Windows test runner's entry: the tests, or with "params DLL" the
// parameter table printed exactly as `velvora params` prints it on Linux, so
// the two builds of one commit can be compared line for line.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "host/command_line.h"
#include "host/commands.h"

void PrintError(const std::string& message) { std::fprintf(stderr, "velvora: %s\n", message.c_str()); }

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "params") {
        CommandLine line;
        line.command = "params";
        line.plugin = argv[2];
        return ParamsCommand(line);
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
