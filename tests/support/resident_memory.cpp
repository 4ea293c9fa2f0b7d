/*
 * Settles the GPU and the heap, then scans the process status for its resident size. A GL context
 * must be current.
 */
#include "tests/support/resident_memory.h"

#include <malloc.h>

#include <fstream>
#include <string>

#include "gpu/gl.h"

long ResidentKilobytes() {
    glFinish();
    malloc_trim(0);
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            long kilobytes = 0;
            status >> kilobytes;
            return kilobytes;
        }
        // Drops the rest of the line, so only first words are compared.
        status.ignore(1 << 16, '\n');
    }
    return -1;
}
