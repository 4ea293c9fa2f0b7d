// Textures made from constant data of the library (network weights, masks,
// the canonical face), shared per GL context and keyed by the data's address.
#pragma once
#include <cstdint>

typedef uint32_t (*TextureCreator)(const void* argument);

// Returns the texture for this data on the current context, calling the
// creator when no holder exists yet; 0 when the creator fails.
uint32_t AcquireShared(const void* dataAddress, TextureCreator creator, const void* argument);
// Gives one reference back; must run with the acquiring context current.
void ReleaseShared(const void* dataAddress);

// Number of textures alive in the cache (all contexts), for tests.
int SharedTextureCacheSize();
