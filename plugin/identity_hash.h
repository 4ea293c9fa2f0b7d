// 64-bit FNV-1a over the bytes that decide whether two instances may share
// work: the picture geometry and the settings that shape each stage's result.
#pragma once
#include <cstdint>

constexpr uint64_t kIdentityHashStart = 0x14650fb0739d0383ull;

uint64_t HashBytes(uint64_t hash, const void* bytes, uint32_t count);
inline uint64_t HashInt(uint64_t hash, int32_t value) { return HashBytes(hash, &value, 4); }
inline uint64_t HashFloat(uint64_t hash, float value) { return HashBytes(hash, &value, 4); }
