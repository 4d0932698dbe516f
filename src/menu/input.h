#pragma once
// Keyboard and controller input for the in-game menu. Other threads only append key events
// to a small locked queue; the script thread drains it once per frame and decides everything.

#include <cstdint>

enum MenuCommand : int32_t {
    command_none = 0,
    command_toggle = 1, // open the menu if closed, close it if open
    command_up = 2,
    command_down = 3,
    command_left = 4,  // change the selected row's value one step back
    command_right = 5, // and one step forward
    command_accept = 6,
    command_back = 7, // close the menu
};

struct KeyEvent {
    uint32_t key_code; // virtual-key code as the host delivers it
    bool released;     // the key went up (else down)
};

struct MenuState {
    bool open;               // the menu is shown and takes the navigation keys
    int32_t selected_row;    // 0..13
    int32_t shown_character; // ScoreId 0 or 1: whose profile the menu shows and changes
    char message[128];       // the message line; empty shows the default hint
};

// Script thread only.
extern MenuState menu;

// Sets the message line (cut to fit); an empty text clears it.
void set_menu_message(const char* text);

// The tick at which D-pad right was newly pressed while neither shoulder button was held;
// 0 while it is up. Script thread only.
extern uint64_t pad_right_since;

// The host's keyboard handler. May run on any thread: it only appends to the key queue,
// under its lock, and drops the event when 64 are waiting. Registered by the script at
// start and unregistered at explicit unload.
void on_keyboard_event(uint32_t key, uint32_t repeats, uint32_t scan_code, uint32_t extended,
                       uint32_t with_alt, uint32_t was_down_before, uint32_t is_up_now);

// Queues a command of a fresh key or button press, starting auto-repeat for directions.
// Script thread only.
void queue_command(MenuCommand command);

// The per-frame input step: key events, the controller, auto-repeat, then the queued
// commands, saving the settings after a command that changed one, then the score changes
// that have come due. Script thread only.
void process_menu_input();

// Forgets queued input and the menu's state; for a new script.
void reset_menu_input();
