// Numbers the C++ and the shaders must agree on are defined once in C++ and
// handed to the shaders as a #define block, placed right after the version line.
#pragma once
#include <cstdint>
#include <string>

// Appends "#define name value\n" to the block.
void AddDefine(std::string* block, const char* name, int32_t value);

// The source with the block inserted after its first line, the "#version" line.
std::string WithDefines(const std::string& source, const std::string& block);
