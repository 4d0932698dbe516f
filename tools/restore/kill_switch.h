#pragma once
// A switch for the tests of a kill at any moment: with VARLECK_RESTORE_KILL_AT=N in its
// environment the program ends at once, with exit status 99, where it would make its Nth
// change to the disk (a file made, copied, moved or removed, a folder made or removed), as a
// kill there would. Without it nothing changes.

void arm_kill_switch();

// The exit status of a program ended by the switch.
constexpr int killed_exit_status = 99;
