/*
 * Takes stock of live GL objects by testing every name in a fixed range, since GL offers no list
 * of them. Counting needs only the glIs queries. The byte totals must also bind each object to ask
 * for its size, so they save the caller's bindings first and put them back afterwards. All of it
 * works on the context that is current.
 */
#include "tests/support/gl_objects.h"

#include <initializer_list>

#include "gpu/gl.h"

namespace {

// Exclusive bound: names 1 to 65535 are tested, and an object with a higher name would go
// unnoticed.
constexpr GLuint kNamesScanned = 65536;

// Formats outside the list count as 4 bytes, so totals that include them are estimates. 24-bit
// depth is counted as padded to 32 bits.
int64_t BytesPerTexel(GLint format) {
    switch (format) {
        case GL_RGBA32F: return 16;
        case GL_RGBA16F: case GL_RG32F: return 8;
        case GL_R32F: case GL_RG16F: case GL_RGBA8: case GL_DEPTH24_STENCIL8: case GL_DEPTH_COMPONENT32F:
        case GL_DEPTH_COMPONENT24: return 4;
        case GL_R16F: case GL_RG8: case GL_DEPTH_COMPONENT16: return 2;
        case GL_R8: return 1;
        default: return 4;
    }
}

// The texture's levels on the target it was made for; 0 for another target.
int64_t LevelBytes(GLenum target, GLenum binding, GLuint name) {
    // A texture belongs to the target of its first bind. Binding it to another one fails and
    // leaves the old binding in place, which reading the binding back reveals.
    glBindTexture(target, name);
    GLint bound = 0;
    glGetIntegerv(binding, &bound);
    if (static_cast<GLuint>(bound) != name) {
        glGetError();  // the bind raised GL_INVALID_OPERATION
        return 0;
    }
    int64_t bytes = 0;
    // A width of 0 marks a level without an image and ends the chain. An 8 x 8 RGBA8 texture with
    // one level gives 8 * 8 * 1 * 4 = 256 bytes; a 4 x 4 array with 2 layers gives 128.
    for (GLint level = 0; level < 16; ++level) {
        GLint width = 0, height = 0, depth = 0, format = 0;
        glGetTexLevelParameteriv(target, level, GL_TEXTURE_WIDTH, &width);
        if (width == 0) break;
        glGetTexLevelParameteriv(target, level, GL_TEXTURE_HEIGHT, &height);
        glGetTexLevelParameteriv(target, level, GL_TEXTURE_DEPTH, &depth);
        glGetTexLevelParameteriv(target, level, GL_TEXTURE_INTERNAL_FORMAT, &format);
        bytes += int64_t(width) * height * (depth > 0 ? depth : 1) * BytesPerTexel(format);
    }
    glBindTexture(target, 0);
    return bytes;
}

}  // namespace

bool GLObjectCount::operator==(const GLObjectCount& o) const {
    return programs == o.programs && shaders == o.shaders && textures == o.textures && buffers == o.buffers &&
           framebuffers == o.framebuffers && renderbuffers == o.renderbuffers && vertexArrays == o.vertexArrays &&
           queries == o.queries;
}

std::ostream& operator<<(std::ostream& out, const GLObjectCount& c) {
    return out << "{programs " << c.programs << ", shaders " << c.shaders << ", textures " << c.textures
               << ", buffers " << c.buffers << ", framebuffers " << c.framebuffers << ", renderbuffers "
               << c.renderbuffers << ", vertex arrays " << c.vertexArrays << ", queries " << c.queries << "}";
}

// Names that were generated but not yet bound are not objects to GL and are left out. A deleted
// shader still counts while it is attached to a program.
GLObjectCount CountGLObjects() {
    GLObjectCount count;
    for (GLuint name = 1; name < kNamesScanned; ++name) {
        count.programs += glIsProgram(name) ? 1 : 0;
        count.shaders += glIsShader(name) ? 1 : 0;
        count.textures += glIsTexture(name) ? 1 : 0;
        count.buffers += glIsBuffer(name) ? 1 : 0;
        count.framebuffers += glIsFramebuffer(name) ? 1 : 0;
        count.renderbuffers += glIsRenderbuffer(name) ? 1 : 0;
        count.vertexArrays += glIsVertexArray(name) ? 1 : 0;
        count.queries += glIsQuery(name) ? 1 : 0;
    }
    return count;
}

int64_t GLTextureBytes() {
    GLint unit = 0, previous2D = 0, previousArray = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
    // Both bindings belong to the active unit, the same unit on which LevelBytes binds, so saving
    // this one unit is enough.
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous2D);
    glGetIntegerv(GL_TEXTURE_BINDING_2D_ARRAY, &previousArray);
    int64_t bytes = 0;
    for (GLuint name = 1; name < kNamesScanned; ++name) {
        if (glIsTexture(name)) {
            const int64_t flat = LevelBytes(GL_TEXTURE_2D, GL_TEXTURE_BINDING_2D, name);
            // Zero from the 2D attempt means another target or no storage, so the array target is
            // tried next. Textures of other kinds add 0.
            bytes += flat > 0 ? flat : LevelBytes(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_BINDING_2D_ARRAY, name);
        }
    }
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous2D));
    glBindTexture(GL_TEXTURE_2D_ARRAY, static_cast<GLuint>(previousArray));
    glActiveTexture(static_cast<GLenum>(unit));
    return bytes;
}

int64_t GLBufferBytes() {
    GLint previous = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &previous);
    int64_t bytes = 0;
    for (GLuint name = 1; name < kNamesScanned; ++name) {
        if (!glIsBuffer(name)) continue;
        // Any buffer may be bound here whatever target it was made for, so one binding point
        // serves for all of them.
        glBindBuffer(GL_ARRAY_BUFFER, name);
        // The 64-bit query keeps sizes above 2 GB from overflowing.
        GLint64 size = 0;
        glGetBufferParameteri64v(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
        bytes += size;
    }
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(previous));
    return bytes;
}

int64_t GLRenderbufferBytes() {
    GLint previous = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &previous);
    int64_t bytes = 0;
    for (GLuint name = 1; name < kNamesScanned; ++name) {
        if (!glIsRenderbuffer(name)) continue;
        glBindRenderbuffer(GL_RENDERBUFFER, name);
        GLint width = 0, height = 0, bits = 0;
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &width);
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &height);
        // The size of a texel is the sum of its channel bits, rounded up to whole bytes: RGBA8
        // gives 32 bits, so 4 bytes. An absent channel reports 0.
        for (GLenum channel : {GL_RENDERBUFFER_RED_SIZE, GL_RENDERBUFFER_GREEN_SIZE, GL_RENDERBUFFER_BLUE_SIZE,
                               GL_RENDERBUFFER_ALPHA_SIZE, GL_RENDERBUFFER_DEPTH_SIZE,
                               GL_RENDERBUFFER_STENCIL_SIZE}) {
            GLint size = 0;
            glGetRenderbufferParameteriv(GL_RENDERBUFFER, channel, &size);
            bits += size;
        }
        bytes += int64_t(width) * height * ((bits + 7) / 8);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(previous));
    return bytes;
}
