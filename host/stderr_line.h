// The progress bar redraws one unfinished line on stderr; anything else
// written there (the plugin's log lines) must first end that line, or the two
// run together.
#pragma once

// The progress bar has left an unfinished line on stderr.
void MarkStderrLineOpen();
// Ends the progress bar's unfinished line, if any, so that a whole line can follow.
void EndOpenStderrLine();
