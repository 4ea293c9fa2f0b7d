/*
 * Hands out the lowest free number from a bit mask shared by all instances, so both taking and
 * releasing hold the cache lock.
 */
#include "plugin/slot_allocator.h"

#include <cstdint>
#include <mutex>

#include "gpu/cache_lock.h"

namespace {
uint64_t gSlotMask = 0;
}

int TakeSlot() {
    std::lock_guard<std::mutex> lock(CacheLock());
    for (int slot = 0; slot < 63; ++slot) {
        const uint64_t bit = uint64_t(1) << slot;
        if ((gSlotMask & bit) == 0) {
            gSlotMask |= bit;
            return slot;
        }
    }
    return 63;
}

void ReleaseSlot(int slot) {
    std::lock_guard<std::mutex> lock(CacheLock());
    // 63 has no bit, since several instances may hold it at once.
    if (slot >= 0 && slot <= 62) gSlotMask &= ~(uint64_t(1) << slot);
}
