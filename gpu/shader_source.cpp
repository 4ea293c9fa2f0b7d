/*
 * Gathers defines and pieces in two separate strings, so a define added after a piece still stands
 * before it when Text joins them behind the version line.
 */
#include "gpu/shader_source.h"

ShaderSource::ShaderSource(std::initializer_list<const char*> pieces) {
    for (const char* piece : pieces) Add(piece);
}

ShaderSource& ShaderSource::Define(const char* name, int32_t value) {
    defines_ += "#define ";
    defines_ += name;
    defines_ += ' ';
    defines_ += std::to_string(value);
    defines_ += '\n';
    return *this;
}

ShaderSource& ShaderSource::Define(const char* name) {
    defines_ += "#define ";
    defines_ += name;
    defines_ += '\n';
    return *this;
}

ShaderSource& ShaderSource::Add(const char* piece) { return Add(std::string(piece)); }

ShaderSource& ShaderSource::Add(const std::string& piece) {
    pieces_ += piece;
    // Adds a newline only where the piece lacks one, so the next piece starts on its own line; an
    // empty piece adds nothing.
    if (!piece.empty() && piece.back() != '\n') pieces_ += '\n';
    return *this;
}

ShaderSource& ShaderSource::Add(const ShaderSource& other) {
    defines_ += other.defines_;
    pieces_ += other.pieces_;
    return *this;
}

std::string ShaderSource::Text() const { return "#version 410 core\n" + defines_ + pieces_; }
