#pragma once
// The Windows functions that the restore program calls itself, outside the seam, as one table:
// the console's list of processes and the opening of its lock file. The shipped restore.exe
// keeps Windows' own; its test build (test_switches.cpp) puts stand-ins in their place to
// answer as Windows does where Wine does not: a window of its own, a lock that fails.

#include <windows.h>

struct ProgramCalls {
    decltype(&GetConsoleProcessList) get_console_process_list = GetConsoleProcessList;
    decltype(&CreateFileW) create_lock_file = CreateFileW;
};

// What the program calls; owned by program_calls.cpp.
extern const ProgramCalls& program_calls;
// The functions to call from now on. At the start, before the program calls any of them.
void use_program_calls(const ProgramCalls& calls);
