// Bindings and state set for the draws inside a pass (its program, textures
// and target are the Pass's own, gpu/pass.h). Each sets what the draws need;
// what was there before is kept and put back by ScopedKeep (gpu/scoped_keep.h).
#pragma once
#include <cstdint>

#include "gpu/gl.h"
#include "gpu/scoped_keep.h"

class ScopedVAOBinding {
public:
    explicit ScopedVAOBinding(uint32_t vao) : keep_(kKeepVertexArray) { glBindVertexArray(vao); }

private:
    ScopedKeep keep_;
};

class ScopedArrayBufferBinding {
public:
    explicit ScopedArrayBufferBinding(uint32_t buffer) : keep_(kKeepArrayBuffer) {
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
    }

private:
    ScopedKeep keep_;
};

// Nearest-wins depth testing with depth writes, for draws that keep the front
// surface; the host's depth comparison and write mask come back on exit.
class ScopedDepthWrite {
public:
    ScopedDepthWrite() : keep_(kKeepMasks) {
        glDepthFunc(GL_LESS);
        glDepthMask(GL_TRUE);
    }

private:
    ScopedKeep keep_;
};

// The scissor test on and its box on a viewport (x, y, width, height) for the
// scope; the previous box and test state come back on exit.
class ScopedScissor {
public:
    explicit ScopedScissor(const float viewport[4]) : keep_(kKeepScissorBox | kKeepSwitches) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(GLint(viewport[0]), GLint(viewport[1]), GLsizei(viewport[2]), GLsizei(viewport[3]));
    }

private:
    ScopedKeep keep_;
};
