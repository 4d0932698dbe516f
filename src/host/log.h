#pragma once
// Varleck.log: one time-stamped line per event, for whoever supports the player.

#include "platform/path.h"

// Appends "YYYY-MM-DD hh:mm:ss  " (local time), the formatted message and CR LF to Varleck.log
// in the data folder (or the folder that log_into named). Opens and closes the file per line;
// when it cannot be opened the line is dropped silently. Loader thread at attach, script thread
// afterwards; never another thread.
void log_message(const char* format, ...) __attribute__((format(printf, 1, 2)));

// For a program that is not the plug-in (the restore program): the log is written into
// `folder` from now on, whatever the data folder is. Empty: it follows the data folder again,
// as the plug-in's always does. Before the first line, on the thread that logs.
void log_into(const Path& folder) noexcept;
