// Where the lower layers' messages go: one text line per message, through a
// sink installed from above (the plugin passes them to the host's log with its
// prefix). Lines are dropped while no sink is installed.
#pragma once

using LogSink = void (*)(const char* line);

void SetLogSink(LogSink sink);
void WriteLog(const char* line);
