// A linked GLSL program shared by every owner on the same GL context through
// the process-wide program cache. Building the same two sources twice on one
// context compiles nothing the second time.
#pragma once
#include <cstdint>
#include <string>

#include "gpu/shader_source.h"

struct SharedProgram;

class ShaderProgram {
public:
    ShaderProgram() = default;
    ShaderProgram(const ShaderProgram&) = delete;
    ShaderProgram& operator=(const ShaderProgram&) = delete;
    ~ShaderProgram() = default;  // GL objects go only through Release

    // Releases what the handle held, then refers to the program for these
    // sources on the current context, compiling it when the cache has none.
    bool Create(const ShaderSource& vertexSource, const ShaderSource& fragmentSource);
    // Whole texts, each with its own version line.
    bool CreateFromText(const std::string& vertexText, const std::string& fragmentText);
    void Release();

    // -1 for an empty handle or a name that is not an active uniform. Callers
    // pass string literals: the literal's address is the fast lookup key.
    int32_t UniformLocation(const char* name) const;
    uint32_t Id() const { return id_; }

private:
    uint32_t id_ = 0;
    SharedProgram* shared_ = nullptr;
};

// Number of distinct programs alive in the cache (all contexts), for tests.
int ProgramCacheSize();
