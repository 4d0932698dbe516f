#pragma once
// Varleck.log: one time-stamped line per event, for whoever supports the player.

// Appends "YYYY-MM-DD hh:mm:ss  " (local time), the formatted message and CR LF to Varleck.log
// in the data folder. Opens and closes the file per line; when it cannot be opened the line is
// dropped silently. Loader thread at attach, script thread afterwards; never another thread.
void log_message(const char* format, ...) __attribute__((format(printf, 1, 2)));
