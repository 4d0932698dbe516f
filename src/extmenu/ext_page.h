#pragma once
// Our page in the external menu mod, VISE Menu, kept in step with the in-game menu both ways:
// its items, a table of rows in ext_page.cpp, ask the same commands.
// The menu may call the item callbacks on any thread: they only queue the change, under a
// lock; the script thread applies the queue once per frame.

#include "extmenu/ext_menu_api.h"

#include <cstdint>

// The page's items by their number in the shipped table (its place there), which each is
// added with and handed back in its callbacks; for the code and tests that name one.
enum PageItem : int32_t {
    item_status = 0,
    item_jason = 1, // per score three items: the score, its level and its lock
    item_jason_level = 2,
    item_jason_lock = 3,
    item_lucia = 4,
    item_lucia_level = 5,
    item_lucia_lock = 6,
    item_relationship = 7,
    item_relationship_level = 8,
    item_relationship_lock = 9,
    item_undo = 10,
    item_profile_meter = 11, // the first of the display settings, in their order
    item_relationship_meter = 12,
    item_characters = 13,
    item_position = 14,
    item_size = 15,
    item_flash = 16,
};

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
// item number. Any thread.
void ext_on_change(void* user, int32_t value);
void ext_on_press(void* user);
