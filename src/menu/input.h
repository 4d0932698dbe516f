#pragma once
// Keyboard and controller input for the in-game menu.

#include <cstdint>

struct MenuState {
    bool open;               // the menu is shown and takes the navigation keys
    int32_t selected_row;    // 0..13
    int32_t shown_character; // ScoreId 0 or 1: whose profile the menu shows and changes
};

// Script thread only.
extern MenuState menu;

// The tick at which D-pad right was newly pressed while neither shoulder button was held;
// 0 while it is up. Script thread only.
extern uint64_t pad_right_since;

// The host's keyboard handler. May run on any thread; registered by the script at start and
// unregistered at explicit unload.
void on_keyboard_event(uint32_t key, uint32_t, uint32_t, uint32_t, uint32_t,
                       uint32_t was_down_before, uint32_t is_up_now);
