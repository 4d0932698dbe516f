#include "extmenu/ext_page.h"

#include "changes/score_changes.h"
#include "host/log.h"
#include "menu/menu_screen.h"
#include "platform/locked_queue.h"
#include "platform/platform.h"
#include "settings/settings.h"
#include "story/score_model.h"
#include "text/texts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr int change_capacity = 256;
constexpr uint64_t look_interval_ms = 250;
constexpr uint64_t add_interval_ms = 5000;
constexpr uint32_t minimum_record_size = 136;

constexpr char page_id[] = "varleck";

struct ExtChange {
    int32_t item;
    int32_t value;
};

// Shared with VISE Menu's threads.
LockedQueue<ExtChange, change_capacity> s_page_changes;

// The page as VISE Menu holds it; script thread only.
struct PageState {
    const ExtMenuApi* api; // the record the page was added to, or null
    void* page;
    void* items[page_item_count];
    int32_t sent[page_item_count]; // each item's value as last handed over
    char text[128];                // the status as last handed over
    // The choices' option texts, which VISE Menu keeps pointers to: the levels of each score,
    // then each display setting's values.
    const char* options[score_count + display_setting_count][5];
    uint64_t next_check;
    uint64_t next_add;
    int misses; // looks in a row that found no VISE Menu while the page was there
};

// The module list may miss a module for a moment while others load or unload (overlays,
// drivers, other mods): VISE Menu counts as gone only when two looks in a row miss it.
constexpr int misses_for_gone = 2;
PageState s_state;

// The display setting of an item, or -1.
int setting_of(int item) {
    return item >= item_profile_meter && item < item_profile_meter + display_setting_count
               ? item - item_profile_meter
               : -1;
}

void* user_of(int item) {
    return reinterpret_cast<void*>(static_cast<uintptr_t>(item));
}

// Applies one change from the page; answers whether a setting changed.
bool apply_change(const ExtChange& change, uint64_t now) {
    set_menu_message("");
    if (int which = setting_of(change.item); which >= 0) {
        // VISE Menu only offers the listed options; anything else is not ours to store.
        if (change.value < 0 || change.value >= display_settings[which].option_count) return false;
        set_display_setting(which, change.value);
        return true;
    }
    if (!story.loaded || change.item == item_status) return false;
    if (change.item == item_undo) {
        if (!request_undo(now)) set_menu_message(text(TextId::message_nothing_to_undo));
        return false;
    }
    int id = (change.item - item_jason) / 3, kind = (change.item - item_jason) % 3;
    if (score_is_frozen(story.current, id)) {
        set_menu_message(frozen_message(id));
        return false;
    }
    if (kind == 2) {
        set_lock(id, change.value != 0);
        return true;
    }
    float target = kind == 0 ? static_cast<float>(change.value)
                             : scale_of(id).level_target[std::clamp(change.value, 0, 3)];
    request_target(id, target, now);
    return false;
}

// Adds the page with its items (page_item_count) and four headings; on any refusal takes back what
// was added.
bool add_page(const ExtMenuApi* api) {
    if (api->add_page(page_id, "Varleck", text(TextId::page_description), &s_state.page) != 0)
        return false;
    s_state.api = api;
    void** items = s_state.items;
    int32_t* sent = s_state.sent;
    for (int item = 0; item < page_item_count; ++item) {
        items[item] = nullptr;
        sent[item] = ext_page_value(item);
    }
    std::snprintf(s_state.text, sizeof s_state.text, "%s", ext_page_status());

    void* heading = nullptr;
    bool ok = api->add_text(page_id, "Varleck", s_state.text, &items[item_status]) == 0;
    constexpr TextId sections[] = {TextId::page_heading_jason, TextId::page_heading_lucia,
                                   TextId::page_heading_both};
    constexpr TextId number_labels[] = {TextId::page_jason_profile, TextId::page_lucia_profile,
                                        TextId::page_relationship};
    constexpr TextId level_labels[] = {TextId::page_jason_level, TextId::page_lucia_level,
                                       TextId::page_relationship_level};
    constexpr TextId lock_labels[] = {TextId::page_jason_lock, TextId::page_lucia_lock,
                                      TextId::page_relationship_lock};
    for (int id = 0; id < score_count && ok; ++id) {
        const ScoreScale& scale = scale_of(id);
        int first = score_item(id);
        const char** levels = s_state.options[id];
        for (int level = 0; level < 4; ++level) levels[level] = text(scale.level_name[level]);
        ok = ok && api->add_section(page_id, text(sections[id]), &heading) == 0;
        ok = ok && api->add_int(page_id, text(number_labels[id]), text(TextId::tooltip_score),
                                sent[first], static_cast<int32_t>(scale.min),
                                static_cast<int32_t>(scale.max), 1, ext_on_change, user_of(first),
                                &items[first]) == 0;
        ok = ok && api->add_choice(page_id, text(level_labels[id]), text(TextId::tooltip_level),
                                   levels, 4, sent[first + 1], ext_on_change, user_of(first + 1),
                                   &items[first + 1]) == 0;
        ok = ok && api->add_toggle(page_id, text(lock_labels[id]), text(TextId::tooltip_lock),
                                   sent[first + 2], ext_on_change, user_of(first + 2),
                                   &items[first + 2]) == 0;
    }
    ok = ok && api->add_button(page_id, text(TextId::row_undo), text(TextId::page_undo_tooltip),
                               ext_on_press, user_of(item_undo), &items[item_undo]) == 0;
    ok = ok && api->add_section(page_id, text(TextId::page_heading_meters), &heading) == 0;
    for (int which = 0; which < display_setting_count && ok; ++which) {
        const DisplaySettingInfo& setting = display_settings[which];
        int number = item_profile_meter + which;
        const char** options = s_state.options[score_count + which];
        for (int option = 0; option < setting.option_count; ++option)
            options[option] = text(setting.options[option]);
        ok = api->add_choice(page_id, text(setting.label), text(setting.tooltip), options,
                             setting.option_count, sent[number], ext_on_change, user_of(number),
                             &items[number]) == 0;
    }
    if (!ok) ext_page_remove();
    return ok;
}

// Pushes every value and the status that changed since they were last handed over; false
// when VISE Menu refused any of it.
bool bring_page_up_to_date() {
    const ExtMenuApi* api = s_state.api;
    bool ok = true;
    for (int item = item_jason; item < page_item_count; ++item) {
        if (item == item_undo) continue;
        int32_t value = ext_page_value(item);
        if (value == s_state.sent[item]) continue;
        void* handle = s_state.items[item];
        bool score = item <= item_relationship_lock;
        int32_t result;
        if (score && (item - item_jason) % 3 == 0)
            result = api->set_int(handle, value);
        else if (score && (item - item_jason) % 3 == 2)
            result = api->set_toggle(handle, value);
        else
            result = api->set_choice(handle, value);
        s_state.sent[item] = value;
        ok = ok && result == 0;
    }
    const char* status = ext_page_status();
    if (std::strcmp(status, s_state.text) != 0) {
        int32_t result = api->set_text(s_state.items[item_status], status);
        std::snprintf(s_state.text, sizeof s_state.text, "%s", status);
        ok = ok && result == 0;
    }
    return ok;
}

} // namespace

const ExtMenuApi* find_ext_menu() {
    ModuleHandle module = platform_find_loaded_module(L"vise-menu.asi");
    if (!module) return nullptr;
    using Getter = const ExtMenuApi* (*)();
    auto getter = reinterpret_cast<Getter>(platform_find_export(module, "vise_menu_get_ext_v1"));
    if (!getter) return nullptr;
    const ExtMenuApi* api = getter();
    if (!api || api->struct_size < minimum_record_size || api->version != 1) return nullptr;
    return api;
}

void ext_on_change(void* user, int32_t value) {
    auto item = static_cast<int32_t>(reinterpret_cast<uintptr_t>(user) & 0xFFFFFFFF);
    s_page_changes.push({item, value});
}

void ext_on_press(void* user) {
    ext_on_change(user, 1);
}

bool ext_page_tick(uint64_t now) {
    ExtChange changes[change_capacity];
    int count = s_page_changes.take_all(changes);

    bool settings_changed = false;
    for (int i = 0; i < count; ++i) {
        // The item number comes back from VISE Menu: one we never handed out is no index.
        if (changes[i].item < 0 || changes[i].item >= page_item_count) continue;
        s_state.sent[changes[i].item] = changes[i].item == item_undo ? 0 : changes[i].value;
        settings_changed |= apply_change(changes[i], now);
    }

    if (now < s_state.next_check && count == 0) return settings_changed;
    s_state.next_check = now + look_interval_ms;
    const ExtMenuApi* api = find_ext_menu();
    s_state.misses = api || !s_state.api ? 0 : s_state.misses + 1;
    if (!api && s_state.api && s_state.misses < misses_for_gone) return settings_changed;
    if (api != s_state.api) {
        // A record that has gone or changed is forgotten without a call into it.
        s_state.api = nullptr;
        if (api && now >= s_state.next_add) {
            s_state.next_add = now + add_interval_ms;
            if (add_page(api))
                log_message("page added to VISE Menu");
            else
                log_message("VISE Menu did not take the page");
        }
    } else if (api && !bring_page_up_to_date()) {
        ext_page_remove();
    }
    return settings_changed;
}

void ext_page_remove() {
    if (!s_state.api) return;
    if (find_ext_menu() == s_state.api) s_state.api->remove_page(s_state.page);
    s_state.api = nullptr;
}

bool ext_menu_is_open() {
    // VISE Menu may have been unloaded since the last look: not even the record's fields may
    // be read before it is known to be the one still handed out.
    const ExtMenuApi* api = s_state.api;
    if (!api || find_ext_menu() != api) return false;
    return api->is_open && api->is_open() != 0;
}

int32_t ext_page_value(int item) {
    if (int which = setting_of(item); which >= 0) return display_settings[which].get(settings);
    if (item < item_jason || item > item_relationship_lock) return 0;
    int id = (item - item_jason) / 3, kind = (item - item_jason) % 3;
    float value = shown_score(id);
    if (kind == 0) return static_cast<int32_t>(std::lround(value));
    if (kind == 1) return level_of(scale_of(id), value);
    return settings.lock[id] != 0 ? 1 : 0;
}

const char* ext_page_status() {
    static char status[120];
    if (!story.loaded) return text(TextId::page_status_load_first);
    if (menu.message[0]) {
        // VISE Menu's text line takes 119 bytes; never half a character.
        copy_text(status, menu.message);
        return status;
    }
    if (story.current.story_locked) return text(TextId::page_status_relationship_locked);
    return text(TextId::page_status_default);
}

void reset_ext_page() {
    s_page_changes.clear();
    s_state = {};
}
