#pragma once
// Our page in the external menu mod, VISE Menu, kept in step with the in-game menu both ways:
// its items, a table of rows in ext_page.cpp, ask the same commands.
// The menu may call the item callbacks on any thread: they only queue the change, under a
// lock; the script thread applies the queue once per frame.

#include "extmenu/ext_menu_api.h"

#include <cstdint>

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

// Forgets the page and the queue; at script start and in tests.
void reset_ext_page();

// For tests.
// How many items the page has: its table's, each display setting one.
int page_item_count();
// The callbacks handed to VISE Menu, which the tests call as it would; the user value is the
// item's number, its place in the page's table (the meters' settings' line one item for each).
// Any thread.
void ext_on_change(void* user, int32_t value);
void ext_on_press(void* user);
