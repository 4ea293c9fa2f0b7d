/*
 * Remembers in one atomic flag whether stderr holds an unfinished line.
 */
#include "host/stderr_line.h"

#include <atomic>
#include <cstdio>

namespace {
std::atomic<bool> gLineOpen{false};
}  // namespace

void MarkStderrLineOpen() { gLineOpen = true; }

void EndOpenStderrLine() {
    // Testing and clearing are one step, so two threads cannot both add a line end.
    if (gLineOpen.exchange(false)) std::fputc('\n', stderr);
}
