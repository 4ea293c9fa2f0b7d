// OBS keeps its own record of each texture's sampling settings and trusts it
// on the next draw, so settings changed for the effect come back afterwards.
// (The GL bindings the effect changes, it gives back itself.)
#pragma once
#include "platform/gl.h"

// The picture texture sampled as an FFGL host's for one frame: filtered
// linearly and clamped at the edges. Its own settings come back afterwards,
// since OBS remembers what it set on each texture.
class ScopedPictureSampling {
public:
    explicit ScopedPictureSampling(GLuint texture);
    ~ScopedPictureSampling();
    ScopedPictureSampling(const ScopedPictureSampling&) = delete;
    ScopedPictureSampling& operator=(const ScopedPictureSampling&) = delete;

private:
    GLuint texture_;
    GLint minFilter_ = 0, magFilter_ = 0, wrapS_ = 0, wrapT_ = 0;
};
