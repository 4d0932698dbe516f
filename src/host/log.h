#pragma once
// Varleck.log: one time-stamped line per event, for whoever supports the player.

#include "platform/path.h"
#include <string>

// A number as printf's "%.Nf" writes it in the "C" locale (N = `decimals`, 0 to 3), rounded
// half to even on its exact binary value, with "-" for a negative value and "nan", "inf" or
// "-inf" for the others, whatever locale another module of the process set.
struct DecimalText {
    char text[32];
};
DecimalText decimal_text(double value, int decimals);

// A path as UTF-8 text, for the log and for the host's functions that take UTF-8.
std::string utf8_text(const Path& path);

// Appends "YYYY-MM-DD hh:mm:ss  " (local time), the formatted message and CR LF to Varleck.log
// in the data folder. Opens and closes the file per line; when it cannot be opened the line is
// dropped silently. Loader thread at attach, script thread afterwards; never another thread.
void log_message(const char* format, ...) __attribute__((format(printf, 1, 2)));
