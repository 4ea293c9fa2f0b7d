// The GL objects alive in the current context, counted by a scan over names
// (GL hands them out as small integers from 1), and the memory their
// textures hold. For leak checks in tests and figures in benchmarks.
#pragma once
#include <cstdint>
#include <ostream>

struct GLObjectCount {
    int programs = 0, shaders = 0, textures = 0, buffers = 0, framebuffers = 0, renderbuffers = 0, vertexArrays = 0,
        queries = 0;
    bool operator==(const GLObjectCount& o) const;
};

std::ostream& operator<<(std::ostream& out, const GLObjectCount& count);

GLObjectCount CountGLObjects();

// Bytes of every level of every 2D and 2D-array texture, from their sizes
// and internal formats: what a driver must at least hold for them.
int64_t GLTextureBytes();

// Bytes of the data stores of every buffer object.
int64_t GLBufferBytes();
// Bytes of every renderbuffer, from its size and the sizes of its channels.
int64_t GLRenderbufferBytes();
