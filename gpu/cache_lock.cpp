#include "gpu/cache_lock.h"

#include "platform/never_destroyed.h"

std::mutex& CacheLock() {
    // Never destroyed: instances may still release during library unload.
    static NeverDestroyed<std::mutex> lock;
    return lock.Get();
}
