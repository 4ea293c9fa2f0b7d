/*
 * Compiles and links pairs of shader texts and counts the holders of each resulting program, so
 * equal texts on one context share it. CreateFromText looks the pair up under the cache lock and
 * either adds a reference or builds and stores a new record. Release gives the reference back and
 * deletes the program with the last one, so it must run with the creating context current. Uniform
 * locations are remembered in the shared record and serve each handle that refers to it.
 */
#include "gpu/shader_program.h"

#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "gpu/cache_lock.h"
#include "gpu/gl.h"
#include "platform/current_context.h"
#include "platform/log_sink.h"
#include "platform/never_destroyed.h"

// One linked program with one reference per handle. The record carries its own key so that Release
// can find the cache entry from the handle alone.
struct SharedProgram {
    uint32_t id = 0;
    int32_t refs = 0;
    std::string key;
    std::unordered_map<std::string, int32_t> locationsByName;
    // Keyed by the pointer, not the characters: the same name at two addresses takes two entries
    // here and one in locationsByName.
    std::unordered_map<const char*, int32_t> locationsByAddress;
};

namespace {

// Bounds the address map. Once it is full, new addresses are still answered through the name map.
constexpr size_t kMaxAddressEntries = 512;

std::unordered_map<std::string, SharedProgram*>& Cache() {
    static NeverDestroyed<std::unordered_map<std::string, SharedProgram*>> cache;
    return cache.Get();
}

// The key holds the context pointer and both whole texts, so different sources cannot collide as
// hashes could. The \x01 between the texts keeps the pair "ab", "c" apart from "a", "bc".
std::string ProgramKey(const std::string& vertexSource, const std::string& fragmentSource) {
    char context[32];
    std::snprintf(context, sizeof(context), "%p|", CurrentGLContext());
    std::string key(context);
    key.reserve(key.size() + vertexSource.size() + fragmentSource.size() + 1);
    key += vertexSource;
    key += '\x01';
    key += fragmentSource;
    return key;
}

// One line per failure; whoever installed the log sink adds its prefix and
// bounds the line's length.
void ReportFailure(const char* stage, const std::string& infoLog) {
    WriteLog((std::string(stage) + " failed: " + infoLog).c_str());
}

std::string ShaderInfoLog(GLuint shader) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // The length counts the terminating null, so 1 also means an empty log.
    if (length <= 1) return std::string();
    std::vector<char> text(static_cast<size_t>(length) + 1, 0);
    glGetShaderInfoLog(shader, length, nullptr, text.data());
    return std::string(text.data());
}

std::string ProgramInfoLog(GLuint program) {
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    if (length <= 1) return std::string();
    std::vector<char> text(static_cast<size_t>(length) + 1, 0);
    glGetProgramInfoLog(program, length, nullptr, text.data());
    return std::string(text.data());
}

// 0 on failure; a failed compile is reported once, naming the stage.
GLuint Compile(GLenum type, const char* source, const char* stage) {
    GLuint shader = glCreateShader(type);
    if (shader == 0) return 0;
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        ReportFailure(stage, ShaderInfoLog(shader));
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

GLuint CompileAndLink(const std::string& vertexSource, const std::string& fragmentSource) {
    GLuint vertex = Compile(GL_VERTEX_SHADER, vertexSource.c_str(), "vertex shader");
    if (vertex == 0) return 0;
    GLuint fragment = Compile(GL_FRAGMENT_SHADER, fragmentSource.c_str(), "fragment shader");
    if (fragment == 0) {
        glDeleteShader(vertex);
        return 0;
    }
    GLuint program = glCreateProgram();
    if (program != 0) {
        glAttachShader(program, vertex);
        glAttachShader(program, fragment);
        glLinkProgram(program);
        GLint ok = GL_FALSE;
        glGetProgramiv(program, GL_LINK_STATUS, &ok);
        // Once linked, the program no longer needs its shaders. Detaching them lets the deletes
        // below free them at once; an attached shader would only be marked for deletion.
        glDetachShader(program, vertex);
        glDetachShader(program, fragment);
        if (ok != GL_TRUE) {
            ReportFailure("shader link", ProgramInfoLog(program));
            glDeleteProgram(program);
            program = 0;
        }
    }
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    return program;
}

}  // namespace

bool ShaderProgram::CreateFromText(const std::string& vertexSource, const std::string& fragmentSource) {
    // Must come before the lock is taken: Release locks the same mutex, which is not recursive.
    Release();
    std::lock_guard<std::mutex> lock(CacheLock());
    std::string key = ProgramKey(vertexSource, fragmentSource);
    auto found = Cache().find(key);
    if (found != Cache().end()) {
        found->second->refs += 1;
        id_ = found->second->id;
        shared_ = found->second;
        return true;
    }
    // Compiling happens with the lock held, so a second thread asking for the same texts waits and
    // then finds the record. A failure stores nothing, and the next call compiles again.
    GLuint program = CompileAndLink(vertexSource, fragmentSource);
    if (program == 0) return false;
    auto* record = new SharedProgram;
    record->id = program;
    record->refs = 1;
    record->key = key;
    Cache().emplace(record->key, record);
    id_ = program;
    shared_ = record;
    return true;
}

bool ShaderProgram::Create(const ShaderSource& vertexSource, const ShaderSource& fragmentSource) {
    return CreateFromText(vertexSource.Text(), fragmentSource.Text());
}

void ShaderProgram::Release() {
    if (shared_ == nullptr) {
        id_ = 0;
        return;
    }
    std::lock_guard<std::mutex> lock(CacheLock());
    int32_t before = shared_->refs;
    shared_->refs -= 1;
    if (before <= 1) {
        glDeleteProgram(shared_->id);
        // The erase reads the key from the record, so the record is deleted after it.
        Cache().erase(shared_->key);
        ReleaseStorageWhenEmpty(Cache());
        delete shared_;
    }
    shared_ = nullptr;
    id_ = 0;
}

int32_t ShaderProgram::UniformLocation(const char* name) const {
    if (shared_ == nullptr || name == nullptr) return -1;
    // Two steps before asking GL: the pointer first, which needs no string, then the name. A name
    // found by text is entered under its new address too.
    auto byAddress = shared_->locationsByAddress.find(name);
    if (byAddress != shared_->locationsByAddress.end()) return byAddress->second;
    int32_t location;
    auto byName = shared_->locationsByName.find(name);
    if (byName != shared_->locationsByName.end()) {
        location = byName->second;
    } else {
        location = glGetUniformLocation(shared_->id, name);
        // A location of -1 is stored as well, so an inactive uniform asks GL just once per
        // program.
        shared_->locationsByName.emplace(name, location);
    }
    if (shared_->locationsByAddress.size() < kMaxAddressEntries)
        shared_->locationsByAddress.emplace(name, location);
    return location;
}

int ProgramCacheSize() {
    std::lock_guard<std::mutex> lock(CacheLock());
    return static_cast<int>(Cache().size());
}
