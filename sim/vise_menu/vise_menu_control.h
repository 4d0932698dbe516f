#pragma once
// How the harness drives the stand-in VISE Menu (vise-menu.asi). Beside the extension export
// vise_menu_get_ext_v1 it exports vise_menu_sim_control, which hands out this record.
// Plain data and function pointers only: the menu and the harness are separate modules.

#include <cstddef>
#include <cstdint>

enum class ViseItemKind : uint32_t { text, section, integer, choice, toggle, button };

struct ViseItem {
    ViseItemKind kind;
    char label[192];
    char tooltip[256];
    char text[256];      // item text (add_text / set_text)
    char options[8][96]; // choice options, in UTF-8
    int32_t option_count;
    int32_t value; // number, choice index or toggle
    int32_t min, max, step;
    uint64_t user; // the user value handed in, as it came
    int32_t sets;  // set_* calls received for this item
};

struct VisePage {
    bool present;
    char id[32], title[64], description[320];
    int32_t item_count;
    ViseItem items[32];
};

struct ViseMenuControl {
    uint32_t size;

    const VisePage* (*page)(); // the one page (the plug-in adds only one); present when added
    // Every call of the record since the last clear, by name ("add_page", "set_int", ...).
    size_t (*call_count)();
    const char* (*call_name)(size_t index);
    void (*clear_calls)();

    // The player changes item `index` of the page (in the order added) or presses its
    // button; the callback runs on a thread of the menu's own when `own_thread` is set.
    void (*change_item)(int32_t index, int32_t value, bool own_thread);
    // Calls an item's on_change with a user value of the test's choosing (a buggy peer).
    void (*change_with_user)(int32_t index, uint64_t user, int32_t value);
    // `threads` threads each call item `index`'s callback `per_thread` times with rising values.
    void (*storm)(int32_t index, int threads, int per_thread);

    // Refuses (answers 1 to) the n-th call named `name` from now on, counting from 1; 0 for
    // every such call; a null name stops refusing.
    void (*refuse)(const char* name, int nth);
    // What vise_menu_get_ext_v1 hands out: version, size, or no record at all.
    void (*set_record)(uint16_t version, uint32_t struct_size, bool null_record);
    void (*set_open)(bool open);
    void (*set_is_open_missing)(bool missing);
};

using ViseMenuControlGetter = const ViseMenuControl* (*)();
