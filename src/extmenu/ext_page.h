#pragma once
// Our page in the external menu mod, VISE Menu, kept in step with the in-game menu both ways.
// The menu may call the item callbacks on any thread: they only queue the change, under a
// lock; the script thread applies the queue once per frame.

#include "extmenu/ext_menu_api.h"

#include <cstdint>

// The record the page was added to, or null. Script thread only.
extern const ExtMenuApi* ext_api;

// VISE Menu's record when the module is loaded and hands out a record we understand (size at
// least 136, version 1); null otherwise. Never loads the module.
const ExtMenuApi* find_ext_menu();

// The callbacks handed to VISE Menu; the user value is the item number. Any thread.
void ext_on_change(void* user, int32_t value);
void ext_on_press(void* user);

// Once per frame: applies the queued changes, and every 250 ms (at once after changes) looks
// for VISE Menu, adds the page or brings it up to date. Answers whether a setting changed, so
// that the caller saves the settings file.
bool ext_page_tick(uint64_t now);

// Takes our page out of VISE Menu, only when the module still hands out the record it was
// added to; does nothing when no page was added. Loader thread at explicit unload, or the
// script thread.
void ext_page_remove();

// Whether VISE Menu is on screen: its is_open answers yes. Script thread only.
bool ext_menu_is_open();

// The value an item shows: a score (pending request first), its level, its lock, or a setting.
int32_t ext_page_value(int item);
// The page's status line.
const char* ext_page_status();

// Forgets the page and the queue; for a new script.
void reset_ext_page();
