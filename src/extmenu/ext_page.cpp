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

// The targets of the page's settings items.
enum PageSetting : int8_t {
    page_language,
    page_keep_backups,
    page_colours,
    page_opacity,
    page_back_up_now
};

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
    {.kind = RowKind::choice,
     .label = TextId::row_language,
     .tooltip = TextId::tooltip_language,
     .heading = TextId::row_settings,
     .target = page_language},
    {.kind = RowKind::number,
     .label = TextId::row_keep_backups,
     .tooltip = TextId::tooltip_keep_backups,
     .target = page_keep_backups},
    {.kind = RowKind::choice,
     .label = TextId::row_colours,
     .tooltip = TextId::tooltip_colours,
     .target = page_colours},
    {.kind = RowKind::choice,
     .label = TextId::row_opacity,
     .tooltip = TextId::tooltip_opacity,
     .target = page_opacity},
    {.kind = RowKind::action,
     .label = TextId::row_back_up_now,
     .tooltip = TextId::tooltip_back_up_now,
     .target = page_back_up_now},
};
static_assert(page_rows[item_status].kind == RowKind::status);
static_assert(page_rows[item_lucia_lock].kind == RowKind::lock &&
              page_rows[item_lucia_lock].target == score_lucia);
static_assert(page_rows[item_undo].kind == RowKind::undo);
static_assert(page_rows[item_profile_meter].kind == RowKind::display_setting,
              "the display settings' items from item_profile_meter");
constexpr int page_item_capacity =
    static_cast<int>(std::size(page_rows)) - 1 + static_cast<int>(display_setting_capacity);
// A choice's options at most: the language list's.
constexpr size_t page_option_capacity = std::size(LanguageChoices{}.choices);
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
    case RowKind::display_setting:
        return display_settings[static_cast<size_t>(id)].get(settings);
    case RowKind::number: // keep backups
        return settings.keep_backups;
    case RowKind::choice:
        return id == page_language  ? language_choices.current
               : id == page_colours ? settings.colours
                                    : std::max(0, opacity_choice_of(settings.opacity));
    default:
        return 0;
    }
}

// A settings item changed on the page; answers whether a setting changed.
bool apply_setting(const Row& row, int32_t value) {
    if (row.kind == RowKind::number) {
        if (value < 0 || value > most_backups_offered || value == settings.keep_backups)
            return false;
        set_keep_backups(value);
        return true;
    }
    switch (row.target) {
    case page_language:
        if (value < 0 || value >= language_choices.count) return false;
        choose_language(value, false); // the page's texts stay as they are until the next start
        return true;
    case page_colours:
        if (value < 0 || value >= static_cast<int32_t>(std::size(colour_set_options))) return false;
        set_colours_setting(static_cast<ColourSet>(value));
        return true;
    case page_opacity:
        if (value < 0 || value >= static_cast<int32_t>(std::size(opacity_values))) return false;
        set_number_setting(&Settings::opacity, opacity_values[value]);
        return true;
    default:
        return false;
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
    case RowKind::display_setting: {
        // VISE Menu only offers the listed options; anything else is not ours to store.
        const DisplaySettingInfo& setting = display_settings[static_cast<size_t>(row.target)];
        if (change.value < 0 || change.value >= setting.option_count()) return false;
        set_display_setting(row.target, change.value);
        return true;
    }
    case RowKind::score:
        return run_score_command({ScoreRequest::target, row.target, change.value}, now);
    case RowKind::level:
        return run_score_command({ScoreRequest::level, row.target, change.value}, now);
    case RowKind::lock:
        return run_score_command({ScoreRequest::lock, row.target, change.value}, now);
    case RowKind::undo:
        return run_score_command({ScoreRequest::undo, every_score, 0}, now);
    case RowKind::choice:
    case RowKind::number:
        return apply_setting(row, change.value);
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
    if (row.kind == RowKind::choice) {
        switch (row.target) {
        case page_language:
            for (int i = 0; i < language_choices.count; ++i)
                options[i] = language_choices.choices[i].name;
            return language_choices.count;
        case page_colours:
            for (size_t i = 0; i < std::size(colour_set_options); ++i)
                options[i] = text(colour_set_options[i]);
            return static_cast<int32_t>(std::size(colour_set_options));
        default:
            std::copy(std::begin(opacity_names), std::end(opacity_names), options);
            return static_cast<int32_t>(std::size(opacity_names));
        }
    }
    if (row.kind == RowKind::level) {
        const ScoreScale& scale = scale_of(row.target);
        for (int level = 0; level < level_count; ++level)
            options[level] = text(scale.level_name[level]);
        return level_count;
    }
    const DisplaySettingInfo& setting = display_settings[static_cast<size_t>(row.target)];
    for (int option = 0; option < setting.option_count(); ++option)
        options[option] = text(setting.options[static_cast<size_t>(option)]);
    return setting.option_count();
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
    case RowKind::number: // keep backups: 0 is All
        return api->add_int(page_id, label, tooltip, value, 0, most_backups_offered, 1,
                            ext_on_change, user_of(item), handle) == 0;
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
        bool number = row.kind == RowKind::score || row.kind == RowKind::number;
        int32_t result = number                      ? api->set_int(handle, value)
                         : row.kind == RowKind::lock ? api->set_toggle(handle, value)
                                                     : api->set_choice(handle, value);
        s_state.sent[item] = value;
        ok = ok && result == 0;
    }
    const char* status = page_status();
    if (std::strcmp(status, s_state.status) != 0) {
        int32_t result = api->set_text(s_state.items[item_status], status);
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

void reset_ext_page() {
    s_page_changes.clear();
    s_state = {};
}
