#pragma once
// The in-game menu: its rows, a table of them in menu_screen.cpp, to change the scores and the
// meters' settings, and what the commands do to them. menu_panel.h draws it. Script thread
// only.

#include "commands/rows.h"
#include "menu/menu_command.h"

#include <cstdint>

struct MenuState {
    bool open;               // the menu is shown and takes the navigation keys
    int32_t selected_row;    // a row's number on the page shown
    int32_t shown_character; // ScoreId 0 or 1: whose profile the menu shows and changes
    bool settings_page;      // the settings page (settings_page.h) is shown, not the scores'
};

// Owned by menu_screen.cpp. Script thread only.
extern const MenuState& menu;

// Opens the menu on the profile of `current_character` (a ScoreId), or closes it; either
// clears the message line.
void toggle_menu(int current_character);
void close_menu();
// B or Backspace: gives up a key's capture, or leaves the settings page for its row, or closes
// the menu.
void go_back();

// Runs a command other than open and close while the menu is open; `repeat` marks
// auto-repeat. Answers whether a setting changed (the caller then saves the file).
bool handle_menu_command(MenuCommand command, bool repeat, uint64_t now);

// How many rows the page shown has: its table's, each display setting one; and how many of
// them stand under a heading of their own.
int menu_row_count();
int menu_heading_count();
// Row `number` of the page shown, the score rows aimed at the profile the menu shows.
Row menu_row(int number);
// The number of the row of the page shown labelled `label`, the first at or below the row
// labelled `under` when that is given (two scores each have a Lock); -1 when there is none.
int menu_row_number(TextId label, std::optional<TextId> under = {});
// A row that cannot be used now: no story is loaded, or the story holds the row's score.
bool row_disabled(const Row& row);

// A row's value as the menu shows it, before its first letter is raised.
RowText row_value_text(const Row& row);

// Closes the menu and puts its selection back on the first score; at script start and in
// tests.
void reset_menu();

// For tests.
// The value of row `number`.
inline RowText row_value_text(int number) {
    return row_value_text(menu_row(number));
}
