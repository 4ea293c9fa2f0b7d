// How every shader stage's text is put together: the version line, then a
// block of #defines (numbers the C++ and the shaders must agree on, defined
// once in C++), then the pieces in the order they were added, each starting
// on a line of its own. The pieces themselves carry no version line.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>

class ShaderSource {
public:
    ShaderSource() = default;
    // One piece; a piece may be given wherever a source is taken.
    ShaderSource(const char* piece) { Add(piece); }
    ShaderSource(const std::string& piece) { Add(piece); }
    ShaderSource(std::initializer_list<const char*> pieces);

    // "#define name value" or "#define name" in the block.
    ShaderSource& Define(const char* name, int32_t value);
    ShaderSource& Define(const char* name);
    ShaderSource& Add(const char* piece);
    ShaderSource& Add(const std::string& piece);
    // The other source's defines join this block and its pieces follow ours.
    ShaderSource& Add(const ShaderSource& other);

    std::string Text() const;
    // a + b: a's defines and b's in one block, then a's pieces and b's.
    friend ShaderSource operator+(ShaderSource a, const ShaderSource& b) { return a.Add(b); }

private:
    std::string defines_;
    std::string pieces_;
};
