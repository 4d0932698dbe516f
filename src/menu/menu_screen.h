#pragma once
// The in-game menu: fourteen rows to change the scores and the meters' settings.
// Script thread only.

#include "menu/input.h"

#include <cstdint>
#include <string_view>

constexpr int menu_row_count = 14;

// Runs a command other than open and close while the menu is open; `repeat` marks
// auto-repeat. Answers whether a setting changed (the caller then saves the file).
bool handle_menu_command(MenuCommand command, bool repeat, uint64_t now);

// A row's value as the menu shows it, before its first letter is raised.
struct RowText {
    char text[64];
};
RowText row_value_text(int row);

// Word wrap of the message line: lines of at most `width` bytes, broken at the last space
// that fits. The lines point into `text`.
struct WrappedText {
    int count;
    std::string_view lines[8];
};
WrappedText wrap_text(std::string_view text, size_t width);

// Draws the panel; once per frame while the menu is open, after the meters.
void draw_menu();
