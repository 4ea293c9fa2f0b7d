// The process's resident memory, for leak checks in tests and figures in
// benchmarks (Linux: /proc/self/status).
#pragma once

// Resident kilobytes after the GPU has finished and the allocator has given
// freed blocks back: freed blocks of tens of megabytes (the face-slot targets
// in a software renderer) would otherwise stay with the allocator, so only
// memory still in use counts. -1 when it cannot be read.
long ResidentKilobytes();
