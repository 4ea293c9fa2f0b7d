#include "gpu/cache_lock.h"

std::mutex& CacheLock() {
    // Never destroyed: instances may still release during library unload.
    static std::mutex* lock = new std::mutex;
    return *lock;
}
