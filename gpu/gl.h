// GL calls for the layers above platform: the entry points our loader fills.
#pragma once
#include "platform/gl.h"
