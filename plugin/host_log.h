// The host's log channel: one text line per message, dropped while the host
// has registered no log function.
#pragma once
#include "ffgl/ffgl_abi.h"

void SetHostLog(FFLogFunction function);
void WriteLog(const char* text);
