// The host's log channel: one text line per message, dropped while the host
// has registered no log function. The lower layers' lines reach it through
// the platform log sink with the "Velvora: " prefix, cut to 900 characters.
#pragma once

using HostLogFunction = void (*)(const char* text);

// Installs the host's function (nullptr: none) and routes the lower layers' lines to it.
void SetHostLog(HostLogFunction function);
// The plugin's own lines, sent as they are.
void WriteHostLog(const char* text);
