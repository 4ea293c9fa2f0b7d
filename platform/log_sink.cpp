/*
 * Holds one process-wide sink pointer, loaded once per line so that test and call agree.
 */
#include "platform/log_sink.h"

#include <atomic>

namespace {
std::atomic<LogSink> gSink{nullptr};
}

void SetLogSink(LogSink sink) { gSink.store(sink); }

void WriteLog(const char* line) {
    LogSink sink = gSink.load();
    if (sink != nullptr && line != nullptr) sink(line);
}
