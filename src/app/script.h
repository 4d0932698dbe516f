#pragma once
// The plug-in's one script: start-up checks, then one frame of work between two yields. The
// frame is the one place that calls the subsystems, in their order, handing each the results
// of the one before.

// Registered with the host at attach; the host runs it on the script thread and it never
// returns. Nothing thrown inside leaves it.
void script_main();

// For tests, the harness and the benchmark, which run the script's parts one at a time.
// Puts everything the script keeps back as at a fresh start: the frame loop's record, the story,
// its changes, the message line, the meters' animation and the room shift, the menu and its
// input, the VISE Menu page. Settings and icons stay. At script start, and in tests.
void reset_script_state();

// The start: settings, keyboard handler, start line, icons, the game's natives and the
// notification. False when the game lacks a required native (the script then only idles).
bool script_start();
// One frame's work, between two yields: the poll, the room step, the external page, input,
// the score changes, the window size, the meters and the menu.
void script_frame();
