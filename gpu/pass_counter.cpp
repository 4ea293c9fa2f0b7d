/*
 * Defines the single counter that passes and target copies raise.
 */
#include "gpu/pass_counter.h"

int32_t PassCounter = 0;
