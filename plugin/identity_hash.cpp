#include "plugin/identity_hash.h"

uint64_t HashBytes(uint64_t hash, const void* bytes, uint32_t count) {
    const uint8_t* p = static_cast<const uint8_t*>(bytes);  // little-endian hosts: the value's bytes in order
    for (uint32_t i = 0; i < count; ++i) hash = (hash ^ p[i]) * 0x100000001b3ull;
    return hash;
}
