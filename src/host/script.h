#pragma once
// The plug-in's one script: start-up checks, then one frame of work between two yields.

// Registered with the host at attach; the host runs it on the script thread and it never
// returns. Nothing thrown inside leaves it.
void script_main();

// The start: settings, keyboard handler, start line, icons, the game's natives and the
// notification. False when the game lacks a required native (the script then only idles).
bool script_start();
// One frame's work, between two yields: the poll, the room step, the external page, input,
// the window size, the meters and the menu.
void script_frame();

// Set at start from the natives the game offers.
extern bool can_set_profile;
extern bool can_set_relationship;

// The client size of the foreground window, 1920 by 1080 until first read; the last good size
// stays when a read fails or gives an empty window.
extern float screen_width;
extern float screen_height;
