#pragma once
// The restore program's console: UTF-8 text out, lines in, and whose window it is.

#include <string>

// Writes UTF-8 text: to the console as its characters, to a pipe or file as these bytes.
void say(const std::string& text);
// Writes the prompt and reads one line, without its line end and outer spaces; empty at the
// end of the input.
std::string ask(const std::string& prompt);

// Whose console the program writes to.
enum class ConsoleOwner {
    program,  // this program's alone (a double-click, a drop onto it): the window closes with it
    terminal, // shared with the terminal that started it, which stays
    unknown,  // no console, or one that cannot be asked (Wine without a terminal)
};
ConsoleOwner console_owner();
