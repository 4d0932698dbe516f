#pragma once
// The extension record that VISE Menu hands out from vise_menu_get_ext_v1, at the offsets the
// menu documents. Handles and the user value are pointer-sized values we only keep and pass
// back; results are 0 for success.

#include <cstddef>
#include <cstdint>

using ExtChangeCallback = void (*)(void* user, int32_t value);
using ExtPressCallback = void (*)(void* user);

struct ExtMenuApi {
    uint32_t struct_size; // at least 136
    uint16_t version;     // 1
    uint16_t unused_6;
    int32_t (*add_page)(const char* id, const char* title, const char* description, void** page);
    int32_t (*remove_page)(void* page);
    int32_t (*add_button)(const char* page_id, const char* label, const char* tooltip,
                          ExtPressCallback on_press, void* user, void** item);
    int32_t (*add_toggle)(const char* page_id, const char* label, const char* tooltip,
                          int32_t value, ExtChangeCallback on_change, void* user, void** item);
    void* unused_40;
    int32_t (*set_toggle)(void* item, int32_t value);
    int32_t (*is_open)(); // may be null
    int32_t (*add_int)(const char* page_id, const char* label, const char* tooltip, int32_t value,
                       int32_t min, int32_t max, int32_t step, ExtChangeCallback on_change,
                       void* user, void** item);
    void* unused_72;
    int32_t (*add_choice)(const char* page_id, const char* label, const char* tooltip,
                          const char* const* options, int32_t count, int32_t index,
                          ExtChangeCallback on_change, void* user, void** item);
    int32_t (*add_section)(const char* page_id, const char* title, void** item);
    int32_t (*set_int)(void* item, int32_t value);
    void* unused_104;
    int32_t (*set_choice)(void* item, int32_t index);
    int32_t (*add_text)(const char* page_id, const char* label, const char* text, void** item);
    int32_t (*set_text)(void* item, const char* text);
};

static_assert(offsetof(ExtMenuApi, version) == 4);
static_assert(offsetof(ExtMenuApi, add_page) == 8);
static_assert(offsetof(ExtMenuApi, remove_page) == 16);
static_assert(offsetof(ExtMenuApi, add_button) == 24);
static_assert(offsetof(ExtMenuApi, add_toggle) == 32);
static_assert(offsetof(ExtMenuApi, set_toggle) == 48);
static_assert(offsetof(ExtMenuApi, is_open) == 56);
static_assert(offsetof(ExtMenuApi, add_int) == 64);
static_assert(offsetof(ExtMenuApi, add_choice) == 80);
static_assert(offsetof(ExtMenuApi, add_section) == 88);
static_assert(offsetof(ExtMenuApi, set_int) == 96);
static_assert(offsetof(ExtMenuApi, set_choice) == 112);
static_assert(offsetof(ExtMenuApi, add_text) == 120);
static_assert(offsetof(ExtMenuApi, set_text) == 128);
static_assert(sizeof(ExtMenuApi) == 136);
