#pragma once
// The in-game menu's settings page: the player's settings that live in Varleck.ini beyond the
// meters' (language, keep backups, the keys, the colours, the meters' opacity), a table of
// rows, what each shows and what a command does to it, and the capture of a key. Script
// thread only.

#include "commands/rows.h"
#include "menu/menu_command.h"

#include <cstdint>

int settings_row_count();
Row settings_row(int number);
int settings_row_number(TextId label);

// A command on a row of the page; `repeat` marks auto-repeat. Answers whether a setting
// changed (the caller saves the file). A or Enter on a key row starts its capture.
bool run_settings_command(const Row& row, MenuCommand command, bool repeat, uint64_t now);

// The capture of a key: which row waits, and whether the key that started it has gone up (a
// key only counts once it has).
struct KeyCapture {
    const SettingInfo* setting = nullptr; // the key setting that waits; null: nothing waits
    bool armed = false;
};
extern const KeyCapture& key_capture;
// The key that started the capture went up.
void arm_key_capture();
// The first key down once armed: taken for the row, or refused with the message line's
// reason, or Escape, which gives up. Ends the capture; answers whether a setting changed.
bool capture_key(uint32_t key_code);
// Gives up the capture, if one waits.
void cancel_key_capture();

// The page as it opens: what the file spells for a chord the page does not offer.
void open_settings_page();
// Forgets the capture; at script start and in tests.
void reset_settings_page();
