// The one process-wide lock: guards the program cache, the shared texture cache
// and the slot allocator.
#pragma once
#include <mutex>

std::mutex& CacheLock();
