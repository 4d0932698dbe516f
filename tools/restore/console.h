#pragma once
// The restore program's console: UTF-8 text out, lines in.

#include <string>

// Writes UTF-8 text: to the console as its characters, to a pipe or file as these bytes.
void say(const std::string& text);
// Writes the prompt and reads one line, without its line end and outer spaces; empty at the
// end of the input.
std::string ask(const std::string& prompt);
