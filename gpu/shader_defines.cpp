/*
 * Writes integer #define lines and splices a block of them into a shader text behind its first
 * line.
 */
#include "gpu/shader_defines.h"

void AddDefine(std::string* block, const char* name, int32_t value) {
    *block += "#define ";
    *block += name;
    *block += ' ';
    *block += std::to_string(value);
    *block += '\n';
}

std::string WithDefines(const std::string& source, const std::string& block) {
    const size_t lineEnd = source.find('\n');
    // A source without a newline gets one, so the block still starts on its own line.
    if (lineEnd == std::string::npos) return source + '\n' + block;
    return source.substr(0, lineEnd + 1) + block + source.substr(lineEnd + 1);
}
