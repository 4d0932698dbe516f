#include "extmenu/ext_page.h"

#include "changes/score_changes.h"
#include "commands/commands.h"
#include "commands/player_settings.h"
#include "commands/rows.h"
#include "host/log.h"
#include "platform/locked_queue.h"
#include "platform/platform.h"
#include "settings/settings.h"
#include "story/score_model.h"
#include "text/texts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace {

// The page's items, in the order VISE Menu shows them.
constexpr Row page_rows[] = {
    {.kind = RowKind::status, .label = TextId::page_description},
    {.kind = RowKind::score,
     .label = TextId::page_jason_profile,
     .tooltip = TextId::tooltip_score,
     .heading = TextId::page_heading_jason,
     .target = score_jason},
    {.kind = RowKind::level,
     .label = TextId::page_jason_level,
     .tooltip = TextId::tooltip_level,
     .target = score_jason},
    {.kind = RowKind::lock,
     .label = TextId::page_jason_lock,
     .tooltip = TextId::tooltip_lock,
     .target = score_jason},
    {.kind = RowKind::score,
     .label = TextId::page_lucia_profile,
     .tooltip = TextId::tooltip_score,
     .heading = TextId::page_heading_lucia,
     .target = score_lucia},
    {.kind = RowKind::level,
     .label = TextId::page_lucia_level,
     .tooltip = TextId::tooltip_level,
     .target = score_lucia},
    {.kind = RowKind::lock,
     .label = TextId::page_lucia_lock,
     .tooltip = TextId::tooltip_lock,
     .target = score_lucia},
    {.kind = RowKind::score,
     .label = TextId::page_relationship,
     .tooltip = TextId::tooltip_score,
     .heading = TextId::page_heading_both,
     .target = score_relationship},
    {.kind = RowKind::level,
     .label = TextId::page_relationship_level,
     .tooltip = TextId::tooltip_level,
     .target = score_relationship},
    {.kind = RowKind::lock,
     .label = TextId::page_relationship_lock,
     .tooltip = TextId::tooltip_lock,
     .target = score_relationship},
    {.kind = RowKind::undo,
     .label = TextId::row_undo,
     .tooltip = TextId::page_undo_tooltip,
     .target = every_score},
    {.kind = RowKind::display_setting,
     .label = TextId::page_heading_meters,
     .heading = TextId::page_heading_meters},
    // The player's settings that need no key captured; a language waits for the next start.
    {.kind = RowKind::setting,
     .heading = TextId::row_settings,
     .setting = setting_named("language")},
    {.kind = RowKind::setting, .setting = setting_named("keep backups")},
    {.kind = RowKind::setting, .setting = setting_named("colours")},
    {.kind = RowKind::setting, .setting = setting_named("opacity")},
    {.kind = RowKind::action,
     .label = TextId::row_back_up_now,
     .tooltip = TextId::tooltip_back_up_now},
};
// VISE Menu shows the status line above everything else.
constexpr int status_item = 0;
static_assert(page_rows[status_item].kind == RowKind::status);
constexpr int page_item_capacity =
    static_cast<int>(std::size(page_rows)) - 1 + static_cast<int>(display_setting_capacity);
// A choice's options at most.
constexpr size_t page_option_capacity = setting_option_capacity;
static_assert(page_option_capacity >= display_option_capacity);

constexpr int change_capacity = 256;
constexpr uint64_t look_interval_ms = 250;
constexpr uint64_t add_interval_ms = 5000;
constexpr uint32_t minimum_record_size = 136;
constexpr int level_count = 4;
static_assert(level_count <= static_cast<int>(display_option_capacity));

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
    void* items[page_item_capacity];
    int32_t sent[page_item_capacity]; // each item's value as last handed over
    char status[128];                 // the status as last handed over
    // The choices' option texts, which VISE Menu keeps pointers to, by item.
    const char* options[page_item_capacity][page_option_capacity];
    uint64_t next_check;
    uint64_t next_add;
    int misses; // looks in a row that found no VISE Menu while the page was there
};

// The module list may miss a module for a moment while others load or unload (overlays,
// drivers, other mods): VISE Menu counts as gone only when two looks in a row miss it.
constexpr int misses_for_gone = 2;
PageState s_state;

// VISE Menu's record when the module is loaded and hands out a record we understand (size at
// least 136, version 1); null otherwise. Never loads the module.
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

void* user_of(int item) {
    return reinterpret_cast<void*>(static_cast<uintptr_t>(item));
}

// The value an item shows: a score (its request first), its level, its lock, or a setting.
int32_t item_value(const Row& row) {
    int id = row.target;
    switch (row.kind) {
    case RowKind::score:
        return static_cast<int32_t>(std::lround(shown_score(id)));
    case RowKind::level:
        return level_of(scale_of(id), shown_score(id));
    case RowKind::lock:
        return settings.lock[id] != 0 ? 1 : 0;
    case RowKind::setting:
        return setting_value(*row.setting);
    default:
        return 0;
    }
}

// The page's status line.
const char* page_status() {
    static char status[120];
    // A setting the file did not take is news whether or not a story is loaded.
    if (!story.loaded && !message_line.settings_not_written)
        return text(TextId::page_status_load_first);
    if (message_line.text[0] || change_state.writes_stopped) {
        // VISE Menu's text line takes 119 bytes; never half a character.
        copy_text(status, message_line.text[0] ? message_line.text : writes_stopped_text().text);
        return status;
    }
    if (story.current.story_locked) return text(TextId::page_status_relationship_locked);
    return text(TextId::page_status_default);
}

// Applies one change from the page; answers whether a setting changed.
bool apply_change(const ExtChange& change, uint64_t now) {
    set_message_line("");
    Row row = row_of(page_rows, change.item);
    switch (row.kind) {
    case RowKind::setting:
        // VISE Menu only offers the listed options; anything else is not ours to store. A
        // language waits for the next start: the page keeps the texts it was given.
        return choose_setting(*row.setting, change.value, false);
    case RowKind::score:
        return run_score_command({ScoreRequest::target, row.target, change.value}, now);
    case RowKind::level:
        return run_score_command({ScoreRequest::level, row.target, change.value}, now);
    case RowKind::lock:
        return run_score_command({ScoreRequest::lock, row.target, change.value}, now);
    case RowKind::undo:
        return run_score_command({ScoreRequest::undo, row.target, 0}, now);
    case RowKind::action:
        back_up_on_demand();
        return false;
    default:
        return false;
    }
}

// The option texts of a choice, kept for VISE Menu; answers how many.
int32_t choice_options(int item, const Row& row) {
    const char** options = s_state.options[item];
    if (row.kind == RowKind::level) {
        const ScoreScale& scale = scale_of(row.target);
        for (int level = 0; level < level_count; ++level)
            options[level] = text(scale.level_name[level]);
        return level_count;
    }
    return setting_options(*row.setting, options);
}

// Adds one item as its kind asks, after its heading; false when VISE Menu refused any of it.
bool add_item(const ExtMenuApi* api, int item, const Row& row) {
    void* heading = nullptr;
    if (row.heading && api->add_section(page_id, text(*row.heading), &heading) != 0) return false;
    const char* label = text(row.label);
    const char* tooltip = text(row.tooltip);
    void** handle = &s_state.items[item];
    int32_t value = s_state.sent[item];
    switch (row.kind) {
    case RowKind::status:
        return api->add_text(page_id, "Varleck", s_state.status, handle) == 0;
    case RowKind::score: {
        const ScoreScale& scale = scale_of(row.target);
        return api->add_int(page_id, label, tooltip, value, static_cast<int32_t>(scale.min),
                            static_cast<int32_t>(scale.max), 1, ext_on_change, user_of(item),
                            handle) == 0;
    }
    case RowKind::lock:
        return api->add_toggle(page_id, label, tooltip, value, ext_on_change, user_of(item),
                               handle) == 0;
    case RowKind::undo:
    case RowKind::action:
        return api->add_button(page_id, label, tooltip, ext_on_press, user_of(item), handle) == 0;
    case RowKind::setting:
        if (row.setting->form == SettingForm::count) // 0 is All
            return api->add_int(page_id, label, tooltip, value, row.setting->lowest,
                                row.setting->highest, 1, ext_on_change, user_of(item), handle) == 0;
        [[fallthrough]];
    default: {
        int32_t count = choice_options(item, row);
        return api->add_choice(page_id, label, tooltip, s_state.options[item], count, value,
                               ext_on_change, user_of(item), handle) == 0;
    }
    }
}

// Adds the page with its items and their headings; on any refusal takes back what was added.
bool add_page(const ExtMenuApi* api) {
    if (api->add_page(page_id, "Varleck", text(TextId::page_description), &s_state.page) != 0)
        return false;
    s_state.api = api;
    int count = page_item_count();
    for (int item = 0; item < count; ++item) {
        s_state.items[item] = nullptr;
        s_state.sent[item] = item_value(row_of(page_rows, item));
    }
    std::snprintf(s_state.status, sizeof s_state.status, "%s", page_status());
    bool ok = true;
    for (int item = 0; item < count && ok; ++item)
        ok = add_item(api, item, row_of(page_rows, item));
    if (!ok) ext_page_remove();
    return ok;
}

// Pushes every value and the status that changed since they were last handed over; false
// when VISE Menu refused any of it.
bool bring_page_up_to_date() {
    const ExtMenuApi* api = s_state.api;
    bool ok = true;
    for (int item = 0, count = page_item_count(); item < count; ++item) {
        Row row = row_of(page_rows, item);
        if (row.kind == RowKind::status || row.kind == RowKind::undo || row.kind == RowKind::action)
            continue;
        int32_t value = item_value(row);
        if (value == s_state.sent[item]) continue;
        void* handle = s_state.items[item];
        bool number = row.kind == RowKind::score ||
                      (row.kind == RowKind::setting && row.setting->form == SettingForm::count);
        int32_t result = number                      ? api->set_int(handle, value)
                         : row.kind == RowKind::lock ? api->set_toggle(handle, value)
                                                     : api->set_choice(handle, value);
        s_state.sent[item] = value;
        ok = ok && result == 0;
    }
    const char* status = page_status();
    if (std::strcmp(status, s_state.status) != 0) {
        int32_t result = api->set_text(s_state.items[status_item], status);
        std::snprintf(s_state.status, sizeof s_state.status, "%s", status);
        ok = ok && result == 0;
    }
    return ok;
}

} // namespace

int page_item_count() {
    return row_count(page_rows);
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
        if (changes[i].item < 0 || changes[i].item >= page_item_count()) continue;
        bool button = row_of(page_rows, changes[i].item).kind == RowKind::undo;
        s_state.sent[changes[i].item] = button ? 0 : changes[i].value;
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

void reset_ext_page() {
    s_page_changes.clear();
    s_state = {};
}
