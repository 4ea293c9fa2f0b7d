// Process-wide count of passes drawn and attachments copied; never reset.
// Read at the start and end of a frame for the statistics.
#pragma once
#include <cstdint>

extern int32_t PassCounter;
