#pragma once
// Keyboard and controller input for the in-game menu. Other threads only append key events
// to a small locked queue; the script thread drains it once per frame and decides everything.

#include "menu/menu_screen.h"

#include <cstdint>

struct KeyEvent {
    uint32_t key_code; // virtual-key code as the host delivers it
    bool released;     // the key went up (else down)
};

// The host's keyboard handler. May run on any thread: it only appends to the key queue,
// under its lock, and drops the event when 64 are waiting. Registered by the script at
// start and unregistered at explicit unload.
void on_keyboard_event(uint32_t key, uint32_t repeats, uint32_t scan_code, uint32_t extended,
                       uint32_t with_alt, uint32_t was_down_before, uint32_t is_up_now);

// The tick at which D-pad right was newly pressed while neither shoulder button was held;
// 0 while it is up. Script thread only.
uint64_t pad_right_since();

struct InputOutcome {
    bool settings_changed; // a command changed a setting: the caller saves the file
    // The game must not see the keys in this frame: the menu is open, or this frame closed it,
    // or the key or buttons that closed it, or the show-meters key, are still down (for at
    // most a second).
    bool block_game;
};

// The per-frame input step: key events, the controller, auto-repeat, then the queued
// commands. `current_character` is whose profile the menu opens on. Script thread only.
InputOutcome process_menu_input(uint64_t now, int current_character);

// Forgets queued input, the held keys and the menu's state; at script start and in tests.
void reset_menu_input();
