/*
 * Uploads a blob of half floats as one texture level and hands the new texture's name to the
 * caller.
 */
#include "net/weight_atlas.h"

#include "gpu/gl.h"
#include "gpu/scoped_keep.h"

uint32_t CreateWeightAtlas(const void* argument) {
    const auto* source = static_cast<const WeightAtlasSource*>(argument);
    if (source == nullptr || source->blob == nullptr || source->rows <= 0) return 0;
    GLuint texture = 0;
    glGenTextures(1, &texture);
    if (texture == 0) return 0;
    const ScopedKeep keep(kKeepTexture2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    // The default minifying filter needs mipmaps, and with level 0 alone the texture would be
    // incomplete; nearest also keeps neighbouring parameters from blending.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16F, kWeightAtlasWidth, source->rows, 0, GL_RGBA, GL_HALF_FLOAT,
                 source->blob);
    return texture;
}
