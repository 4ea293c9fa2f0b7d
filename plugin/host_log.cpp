/*
 * Keeps the host's log function in an atomic pointer and passes lines to it.
 */
#include "plugin/host_log.h"

#include <atomic>
#include <string>

#include "platform/log_sink.h"

namespace {

constexpr size_t kMaxLine = 900;

std::atomic<HostLogFunction> gHostLog{nullptr};

void PrefixedLine(const char* line) {
    std::string text = std::string("Velvora: ") + line;
    if (text.size() > kMaxLine) text.resize(kMaxLine);
    WriteHostLog(text.c_str());
}

}  // namespace

void SetHostLog(HostLogFunction function) {
    gHostLog.store(function);
    SetLogSink(function != nullptr ? &PrefixedLine : nullptr);
}

void WriteHostLog(const char* text) {
    // Loaded once, so that another thread's SetHostLog cannot make it null between the test and
    // the call.
    HostLogFunction function = gHostLog.load();
    if (function != nullptr && text != nullptr) function(text);
}
