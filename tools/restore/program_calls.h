#pragma once
// The Windows functions that the restore program calls itself, outside the seam, as one table:
// the console's list of processes. The shipped restore.exe keeps Windows' own; its test build
// (test_switches.cpp) puts a stand-in in its place to answer as Windows does where Wine does
// not: a window of its own.

#include <windows.h>

struct ProgramCalls {
    decltype(&GetConsoleProcessList) get_console_process_list = GetConsoleProcessList;
};

// What the program calls; owned by program_calls.cpp.
extern const ProgramCalls& program_calls;
// The functions to call from now on. At the start, before the program calls any of them.
void use_program_calls(const ProgramCalls& calls);
