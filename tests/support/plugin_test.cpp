/*
 * Runs the plugin library inside a test's GL context and imitates a host whose GL state is far
 * from the defaults. The fixture records each live instance, so those a test leaves behind are
 * destroyed before the library is unloaded. For state checks, BusyHost::Create makes the objects,
 * Bind puts them in place and returns a snapshot, and a later HostGLState::Read can be compared
 * with it. Unbind then returns the bindings and switches to GL's defaults.
 */
#include "tests/support/plugin_test.h"

#include <algorithm>
#include <ostream>

#include "gpu/gl.h"
#include "host/frame_io.h"

void PluginTest::SetUp() {
    GlTest::SetUp();
    ASSERT_TRUE(plugin_.Load(VELVORA_PLUGIN_PATH)) << plugin_.Error();
}

// The order matters: destroying an instance runs code from the library, so unloading follows, and
// the context goes last.
void PluginTest::TearDown() {
    for (FFInstanceID instance : instances_) plugin_.Deinstantiate(instance);
    instances_.clear();
    plugin_.Unload();
    GlTest::TearDown();
}

// Returns null after a recorded failure, so callers must check before using the result. Only
// instances that exist are tracked for TearDown.
FFInstanceID PluginTest::Instantiate(int width, int height) {
    FFGLViewportStruct viewport{0, 0, static_cast<FFUInt32>(width), static_cast<FFUInt32>(height)};
    FFInstanceID instance = plugin_.Instantiate(viewport);
    EXPECT_NE(instance, nullptr) << "the plugin refused to instantiate";
    if (instance != nullptr) instances_.push_back(instance);
    return instance;
}

// An instance that is not tracked, such as null or one already destroyed, fails the test here and
// does not reach the plugin.
void PluginTest::Deinstantiate(FFInstanceID instance) {
    auto found = std::find(instances_.begin(), instances_.end(), instance);
    ASSERT_NE(found, instances_.end());
    // Removed before the plugin call, so TearDown does not destroy it a second time even if the
    // call reports failure.
    instances_.erase(found);
    EXPECT_EQ(plugin_.Deinstantiate(instance), FF_SUCCESS);
}

void PluginTest::InstanceCycle(HostFrame& frame, int index) {
    FFInstanceID instance = Instantiate(64, 48);
    ASSERT_NE(instance, nullptr);
    // The remainder keeps the value in 0..7 as the index grows: index 10 sets 2.
    EXPECT_EQ(plugin_.SetParam(instance, plugin_.FindParam("Max Face Number"), float(index % 8)), FF_SUCCESS);
    FFGLTextureStruct input = frame.Input();
    // Two frames, at 0 and 1/30 s, so that the instance also runs once with state left by an
    // earlier frame.
    for (int i = 0; i < 2; ++i) {
        frame.BindOutput();
        plugin_.SetTime(instance, i / 30.0);
        EXPECT_EQ(plugin_.Process(instance, &input, frame.Framebuffer()), FF_SUCCESS);
    }
    Deinstantiate(instance);
}

// Fields are added in a fixed order, because comparison goes through the two lists position by
// position. The active unit is changed along the way and restored; nothing else is altered except
// the error flag, which is read and cleared.
HostGLState HostGLState::Read() {
    HostGLState state;
    auto integer = [&](const char* name, GLenum what) {
        GLint value = 0;
        glGetIntegerv(what, &value);
        state.fields.emplace_back(name, value);
    };
    auto enabled = [&](const char* name, GLenum what) { state.fields.emplace_back(name, glIsEnabled(what)); };
    integer("program", GL_CURRENT_PROGRAM);
    integer("active unit", GL_ACTIVE_TEXTURE);
    GLint active = 0;
    // Texture bindings can be read only for the active unit, so the loop has to switch units, and
    // this value brings the caller's unit back.
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    for (int unit = 0; unit < 32; ++unit) {
        glActiveTexture(GL_TEXTURE0 + unit);
        GLint texture2d = 0, textureArray = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture2d);
        glGetIntegerv(GL_TEXTURE_BINDING_2D_ARRAY, &textureArray);
        state.fields.emplace_back("2D texture on unit " + std::to_string(unit), texture2d);
        state.fields.emplace_back("2D array on unit " + std::to_string(unit), textureArray);
    }
    glActiveTexture(static_cast<GLenum>(active));
    integer("draw framebuffer", GL_DRAW_FRAMEBUFFER_BINDING);
    integer("read framebuffer", GL_READ_FRAMEBUFFER_BINDING);
    integer("renderbuffer", GL_RENDERBUFFER_BINDING);
    integer("vertex array", GL_VERTEX_ARRAY_BINDING);
    integer("array buffer", GL_ARRAY_BUFFER_BINDING);
    integer("pixel pack buffer", GL_PIXEL_PACK_BUFFER_BINDING);
    integer("pixel unpack buffer", GL_PIXEL_UNPACK_BUFFER_BINDING);
    integer("pack alignment", GL_PACK_ALIGNMENT);
    integer("unpack alignment", GL_UNPACK_ALIGNMENT);
    integer("pack row length", GL_PACK_ROW_LENGTH);
    integer("unpack row length", GL_UNPACK_ROW_LENGTH);
    GLint box[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, box);
    for (int i = 0; i < 4; ++i) state.fields.emplace_back("viewport " + std::to_string(i), box[i]);
    glGetIntegerv(GL_SCISSOR_BOX, box);
    for (int i = 0; i < 4; ++i) state.fields.emplace_back("scissor box " + std::to_string(i), box[i]);
    GLboolean mask[4] = {GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE};
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    // One bit per channel, red lowest: all channels on gives 15, and alpha off gives 1 + 2 + 4 =
    // 7.
    state.fields.emplace_back("colour mask", mask[0] | mask[1] << 1 | mask[2] << 2 | mask[3] << 3);
    enabled("blend", GL_BLEND);
    enabled("depth test", GL_DEPTH_TEST);
    enabled("stencil test", GL_STENCIL_TEST);
    enabled("scissor test", GL_SCISSOR_TEST);
    enabled("cull face", GL_CULL_FACE);
    enabled("sRGB writes", GL_FRAMEBUFFER_SRGB);
    enabled("program point size", GL_PROGRAM_POINT_SIZE);
    enabled("clip distance 0", GL_CLIP_DISTANCE0);
    // Read last, so it also catches an error raised by the queries above. Reading clears it, and
    // the next snapshot does not report it again.
    state.error = glGetError();
    return state;
}

bool operator==(const HostGLState& a, const HostGLState& b) { return a.fields == b.fields && a.error == b.error; }

// Leaves out fields that are 0, since the 32 units alone add 64 of them. The stream is set back to
// decimal after the error code.
std::ostream& operator<<(std::ostream& out, const HostGLState& state) {
    out << "{";
    for (const auto& field : state.fields)
        if (field.second != 0) out << field.first << " " << field.second << ", ";
    return out << "GL error 0x" << std::hex << state.error << std::dec << "}";
}

namespace {

// Returns 0 if the program does not link. Compile results are not queried separately, as a shader
// that failed to compile makes the link fail too.
GLuint HostProgram() {
    const char* vertex = "#version 410 core\nvoid main() { gl_Position = vec4(0.0, 0.0, 0.0, 1.0); }\n";
    const char* fragment = "#version 410 core\nout vec4 o;\nvoid main() { o = vec4(1.0); }\n";
    GLuint program = glCreateProgram();
    for (auto [type, source] : {std::pair<GLenum, const char*>{GL_VERTEX_SHADER, vertex}, {GL_FRAGMENT_SHADER, fragment}}) {
        GLuint shader = glCreateShader(type);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        glAttachShader(program, shader);
        // An attached shader is only marked for deletion here; it goes away together with the
        // program.
        glDeleteShader(shader);
    }
    glLinkProgram(program);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

}  // namespace

// Releases first, so calling it again does not leak the earlier objects. An error already pending
// in GL also makes the result false.
bool BusyHost::Create() {
    Release();
    program_ = HostProgram();
    glGenVertexArrays(1, &vertexArray_);
    glGenBuffers(3, buffers_);
    for (GLenum target : {GL_ARRAY_BUFFER, GL_PIXEL_PACK_BUFFER, GL_PIXEL_UNPACK_BUFFER}) {
        glBindBuffer(target, buffers_[target == GL_ARRAY_BUFFER ? 0 : target == GL_PIXEL_PACK_BUFFER ? 1 : 2]);
        glBufferData(target, 64, nullptr, GL_STREAM_DRAW);
        // The unpack buffer must not stay bound: the null pointers in the texture uploads below
        // would then mean offset 0 in it, and its 64 bytes are too few for the 8 * 8 * 4 = 256 of
        // a 2D texture.
        glBindBuffer(target, 0);
    }
    glGenTextures(3, textures_);
    for (int i = 0; i < 3; ++i) {
        // The first two textures are 2D and the third is an array; the first bind fixes this for
        // good, and Bind relies on the same split.
        const GLenum target = i == 2 ? GL_TEXTURE_2D_ARRAY : GL_TEXTURE_2D;
        glBindTexture(target, textures_[i]);
        if (i == 2) glTexImage3D(target, 0, GL_RGBA8, 4, 4, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        else glTexImage2D(target, 0, GL_RGBA8, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glBindTexture(target, 0);
    }
    glGenRenderbuffers(1, &renderbuffer_);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 8, 8);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glGenFramebuffers(1, &readFramebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, readFramebuffer_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer_);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return program_ != 0 && complete && glGetError() == GL_NO_ERROR;
}

// Needs the context still current. The first name stands for its whole array, as the names are
// generated together, and zeroing them all makes a second call do nothing.
void BusyHost::Release() {
    if (program_ != 0) glDeleteProgram(program_);
    if (vertexArray_ != 0) glDeleteVertexArrays(1, &vertexArray_);
    if (buffers_[0] != 0) glDeleteBuffers(3, buffers_);
    if (textures_[0] != 0) glDeleteTextures(3, textures_);
    if (renderbuffer_ != 0) glDeleteRenderbuffers(1, &renderbuffer_);
    if (readFramebuffer_ != 0) glDeleteFramebuffers(1, &readFramebuffer_);
    program_ = vertexArray_ = renderbuffer_ = readFramebuffer_ = 0;
    for (unsigned& buffer : buffers_) buffer = 0;
    for (unsigned& texture : textures_) texture = 0;
}

// Needs a successful Create. The settings differ from GL's defaults on purpose, so code that
// resets state to defaults instead of restoring it shows up as a difference from the returned
// snapshot.
HostGLState BusyHost::Bind(unsigned drawFramebuffer, int x, int y, int width, int height) const {
    glUseProgram(program_);
    glBindVertexArray(vertexArray_);
    glBindBuffer(GL_ARRAY_BUFFER, buffers_[0]);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, buffers_[1]);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, buffers_[2]);
    // Units the effect's passes use and one far above them.
    const int units[] = {0, 3, 17, 29};
    for (int i = 0; i < 4; ++i) {
        glActiveTexture(GL_TEXTURE0 + units[i]);
        // Units 0 and 17 get the first 2D texture, 3 and 29 the second. Units 3 and 17 also hold
        // the array, so both targets of one unit are in use.
        glBindTexture(GL_TEXTURE_2D, textures_[i % 2]);
        if (i == 1 || i == 2) glBindTexture(GL_TEXTURE_2D_ARRAY, textures_[2]);
    }
    // None of the units bound above, so a changed active unit is noticed separately from the
    // bindings.
    glActiveTexture(GL_TEXTURE5);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer_);
    // Draw and read framebuffers are bound separately, so restoring both through GL_FRAMEBUFFER
    // would lose one of them.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFramebuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer_);
    glViewport(x, y, width, height);
    // With the test enabled, drawing reaches only 3 x 4 pixels from (1, 2) unless the effect
    // switches it off.
    glScissor(1, 2, 3, 4);
    glEnable(GL_SCISSOR_TEST);
    glEnable(GL_BLEND);
    glEnable(GL_FRAMEBUFFER_SRGB);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
    // A nonzero row length sets the spacing of rows in memory, so a transfer that does not reset
    // it places rows 5 or 7 pixels apart.
    glPixelStorei(GL_PACK_ROW_LENGTH, 5);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 7);
    return HostGLState::Read();
}

// Call before reading pictures back or drawing anything else, as row lengths, scissor test and
// colour mask would affect both. The viewport keeps the values from Bind, so the next drawing code
// has to set its own.
void BusyHost::Unbind() const {
    glUseProgram(0);
    glBindVertexArray(0);
    for (GLenum target : {GL_ARRAY_BUFFER, GL_PIXEL_PACK_BUFFER, GL_PIXEL_UNPACK_BUFFER}) glBindBuffer(target, 0);
    // Clears all the units a snapshot covers, not just the four that Bind fills, so textures left
    // on others go too.
    for (int unit = 0; unit < 32; ++unit) {
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_2D, 0);
        glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
    }
    glActiveTexture(GL_TEXTURE0);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_FRAMEBUFFER_SRGB);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}
