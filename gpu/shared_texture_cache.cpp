/*
 * Hands out GL textures by reference count, keyed by the current context and the address of the
 * data. The first holder's AcquireShared runs the creator, and later ones get the same texture.
 * Each successful acquire needs one ReleaseShared with the same address, and the last of them
 * deletes the texture.
 */
#include "gpu/shared_texture_cache.h"

#include <cstdio>
#include <string>
#include <unordered_map>

#include "gpu/cache_lock.h"
#include "gpu/gl.h"
#include "platform/current_context.h"
#include "platform/never_destroyed.h"

namespace {

struct SharedTexture {
    uint32_t texture = 0;
    int32_t refs = 0;
};

std::unordered_map<std::string, SharedTexture>& Cache() {
    static NeverDestroyed<std::unordered_map<std::string, SharedTexture>> cache;
    return cache.Get();
}

std::string TextureKey(const void* dataAddress) {
    char key[64];
    std::snprintf(key, sizeof(key), "%p|%p", CurrentGLContext(), dataAddress);
    return std::string(key);
}

}  // namespace

uint32_t AcquireShared(const void* dataAddress, TextureCreator creator, const void* argument) {
    std::lock_guard<std::mutex> lock(CacheLock());
    std::string key = TextureKey(dataAddress);
    // Inserts an empty entry when the key is new; texture 0 marks it as not yet made, and a failed
    // creator has it erased again.
    SharedTexture& entry = Cache()[key];
    if (entry.texture != 0) {
        entry.refs += 1;
        return entry.texture;
    }
    // The creator runs with the cache lock held, so it must not acquire or release a shared
    // texture itself.
    uint32_t texture = creator != nullptr ? creator(argument) : 0;
    if (texture == 0) {
        Cache().erase(key);
        ReleaseStorageWhenEmpty(Cache());
        return 0;
    }
    entry.texture = texture;
    entry.refs = 1;
    return texture;
}

void ReleaseShared(const void* dataAddress) {
    std::lock_guard<std::mutex> lock(CacheLock());
    auto found = Cache().find(TextureKey(dataAddress));
    if (found == Cache().end()) return;
    int32_t before = found->second.refs;
    found->second.refs -= 1;
    if (before <= 1) {
        glDeleteTextures(1, &found->second.texture);
        Cache().erase(found);
        ReleaseStorageWhenEmpty(Cache());
    }
}

int SharedTextureCacheSize() {
    std::lock_guard<std::mutex> lock(CacheLock());
    return static_cast<int>(Cache().size());
}
