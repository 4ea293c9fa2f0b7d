// The commands of `velvora`. Each answers the process exit status: 0 done,
// 1 the plugin or GL failed, 2 bad input (one error line on stderr).
#pragma once
#include "host/command_line.h"

constexpr int kExitFailure = 1;
constexpr int kExitBadInput = 2;

int RunCommand(const CommandLine& line);
int ParamsCommand(const CommandLine& line);

// The one error line every failure prints.
void PrintError(const std::string& message);
