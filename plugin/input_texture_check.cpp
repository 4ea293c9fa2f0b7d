#include "plugin/input_texture_check.h"

#include "gpu/gl.h"
#include "gpu/scoped_keep.h"

namespace {

bool SrgbFormat(GLint format) {
    switch (format) {
        case GL_SRGB:
        case GL_SRGB8:
        case GL_SRGB_ALPHA:
        case GL_SRGB8_ALPHA8:
        case GL_COMPRESSED_SRGB:
        case GL_COMPRESSED_SRGB_ALPHA:
            return true;
        default:
            return false;
    }
}

}  // namespace

bool InputTextureUsable(FrameInput& input) {
    // Names never made, or deleted, are no textures; asking raises no error.
    if (input.texture == 0 || glIsTexture(input.texture) != GL_TRUE) return false;

    // The binding itself tells whether the target fits: a texture made for
    // another target stays unbound (and raises GL_INVALID_OPERATION, which is
    // ours to take back). The error flag is not the test, since a host may
    // already have one pending.
    const ScopedKeep keep(kKeepTexture2D);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindTexture(GL_TEXTURE_2D, input.texture);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    if (static_cast<GLuint>(bound) != input.texture) {
        glGetError();
        return false;
    }
    GLint width = 0, height = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    GLint format = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    input.srgbEncoded = SrgbFormat(format);
    return width >= input.width && height >= input.height;
}
