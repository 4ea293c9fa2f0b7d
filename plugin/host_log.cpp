#include "plugin/host_log.h"

#include <atomic>

namespace {
std::atomic<FFLogFunction> gHostLog{nullptr};
}

void SetHostLog(FFLogFunction function) { gHostLog.store(function); }

void WriteLog(const char* text) {
    FFLogFunction function = gHostLog.load();
    if (function != nullptr && text != nullptr) function(text);
}
