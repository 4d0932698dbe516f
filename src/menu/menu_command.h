#pragma once
// What the in-game menu's input asks of the page shown, and a row's value as it is drawn.

#include <cstdint>

enum MenuCommand : int32_t {
    command_none = 0,
    command_toggle = 1, // open the menu if closed, close it if open
    command_up = 2,
    command_down = 3,
    command_left = 4,  // change the selected row's value one step back
    command_right = 5, // and one step forward
    command_accept = 6,
    command_back = 7, // back: from a key's capture, from the settings page, else out of the menu
};

// A row's value as the menu shows it.
struct RowText {
    char text[128]; // room for a value of 40 characters in any script
    bool status;    // says why the row has no value now, rather than a value
};
