#pragma once
// The switches of restore-test.exe, the build of restore.exe for its end-to-end tests. The
// shipped restore.exe is built without this file and has none of them. Each is a variable of
// the program's environment, read once at its start:
//
//   VARLECK_RESTORE_KILL_AT=N             the program ends at once, with exit status 99, where
//                                         it would make its Nth change to the disk (a file made,
//                                         copied, moved or removed, a folder made or removed), as
//                                         a kill there would
//   VARLECK_RESTORE_CONSOLE_PROCESSES=N   the console has N processes: 1 plays a double-click, 2
//                                         a start from a terminal
//   VARLECK_RESTORE_LOCK_ERROR=N          making restore.lock fails with Windows' error N
//   VARLECK_RESTORE_SAVE_DURING=PATH      the game writes the file PATH ("saved during the
//                                         restore") as the first file of the copy beside the
//                                         saves folder is made, once a run; not a change of the
//                                         program's
//
// Without them the test build runs as the shipped one, but for its console: that cannot be
// asked, as under Wine without a terminal, so that no test's outcome depends on the terminal
// that the tests were started from.

void arm_test_switches();

// The exit status of a program ended by the kill switch.
constexpr int killed_exit_status = 99;
