#include "extmenu/ext_page.h"

#include "host/log.h"
#include "menu/input.h"
#include "menu/menu_screen.h"
#include "menu/score_changes.h"
#include "platform/platform.h"
#include "settings/settings.h"
#include "story/score_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

const ExtMenuApi* ext_api;

namespace {

constexpr int item_count = 17;
constexpr int change_capacity = 256;
constexpr uint64_t look_interval_ms = 250;
constexpr uint64_t add_interval_ms = 5000;
constexpr uint32_t minimum_record_size = 136;
constexpr int undo_item = 10;
constexpr int first_setting_item = 11;
constexpr int undo_row = 7;

constexpr char page_id[] = "varleck";
constexpr char score_tooltip[] = "The score. Your next save keeps a change.";
constexpr char level_tooltip[] = "Jump to a level.";
constexpr char lock_tooltip[] = "Hold this score, so that the game does not change it.";
constexpr char meter_tooltip[] = "Dynamic: only for a few seconds when the score changes.";
constexpr const char* display_options[] = {"Off", "On", "Dynamic"};
constexpr const char* characters_options[] = {"Current character", "Jason and Lucia"};
constexpr const char* position_options[] = {"Top left", "Top center", "Top right", "Bottom left",
                                            "Bottom right"};
constexpr const char* size_options[] = {"Small", "Medium", "Large", "Huge"};
constexpr const char* flash_options[] = {"Off", "On"};

struct SettingItem {
    const char* label;
    const char* tooltip;
    const char* const* options;
    int32_t count;
};
constexpr SettingItem setting_items[] = {
    {"Profile meter", meter_tooltip, display_options, 3},
    {"Relationship meter", meter_tooltip, display_options, 3},
    {"Show profile of", "Whose profile meter is on the screen.", characters_options, 2},
    {"Position", "The place of the meters.", position_options, 5},
    {"Size", "The size of the meters.", size_options, 4},
    {"Flash on a change", "The bar flashes green or red after a change.", flash_options, 2},
};

struct ExtChange {
    int32_t item;
    int32_t value;
};

// Shared with VISE Menu's threads, under its lock.
ExclusiveLock s_changes_lock;
ExtChange s_changes[change_capacity];
int s_change_count;

void* s_page;
void* s_items[item_count];
int32_t s_sent[item_count];
char s_text[128];
uint64_t s_next_check;
uint64_t s_next_add;

int32_t* setting_field(int item) {
    switch (item) {
    case 11:
        return reinterpret_cast<int32_t*>(&settings.profile);
    case 12:
        return reinterpret_cast<int32_t*>(&settings.relationship);
    case 13:
        return reinterpret_cast<int32_t*>(&settings.characters);
    case 14:
        return reinterpret_cast<int32_t*>(&settings.position);
    case 15:
        return reinterpret_cast<int32_t*>(&settings.size);
    case 16:
        return &settings.flash;
    default:
        return nullptr;
    }
}

void* user_of(int item) {
    return reinterpret_cast<void*>(static_cast<uintptr_t>(item));
}

// Applies one change from the page; answers whether a setting changed.
bool apply_change(const ExtChange& change, uint64_t now) {
    set_menu_message("");
    if (change.item >= first_setting_item) {
        // VISE Menu only offers the listed options; anything else is not ours to store.
        const SettingItem& item = setting_items[change.item - first_setting_item];
        if (change.value < 0 || change.value >= item.count) return false;
        *setting_field(change.item) = change.value;
        return true;
    }
    if (!story.loaded || change.item == 0) return false;
    if (change.item == undo_item) {
        int selected = menu.selected_row;
        menu.selected_row = undo_row;
        handle_menu_command(command_accept, false, now);
        menu.selected_row = selected;
        return false;
    }
    int id = (change.item - 1) / 3, kind = (change.item - 1) % 3;
    if (score_is_frozen(story.current, id)) {
        set_menu_message(id == score_relationship
                             ? "The story locked the relationship. The mod leaves it as it is."
                             : "This profile is Irredeemable. The mod leaves it as it is.");
        return false;
    }
    if (kind == 2) {
        settings.lock[id] = change.value != 0 ? 1 : 0;
        story.held[id] = story.current.score[id];
        return true;
    }
    float target = kind == 0 ? static_cast<float>(change.value)
                             : scale_of(id).level_target[std::clamp(change.value, 0, 3)];
    request_target(id, target, now);
    return false;
}

// Adds the page with its seventeen items and four headings; on any refusal takes back what
// was added.
bool add_page(const ExtMenuApi* api) {
    if (api->add_page(page_id, "Varleck",
                      "The criminal profiles and the relationship: meters, scores and locks.",
                      &s_page) != 0)
        return false;
    ext_api = api;
    for (int item = 0; item < item_count; ++item) {
        s_items[item] = nullptr;
        s_sent[item] = ext_page_value(item);
    }
    std::snprintf(s_text, sizeof s_text, "%s", ext_page_status());

    void* heading = nullptr;
    bool ok = api->add_text(page_id, "Varleck", s_text, &s_items[0]) == 0;
    const char* sections[] = {"Criminal profile: Jason", "Criminal profile: Lucia",
                              "Jason and Lucia"};
    const char* number_labels[] = {"Jason: profile", "Lucia: profile", "Relationship"};
    const char* level_labels[] = {"Jason: level", "Lucia: level", "Relationship level"};
    const char* lock_labels[] = {"Jason: lock", "Lucia: lock", "Relationship lock"};
    for (int id = 0; id < score_count && ok; ++id) {
        const ScoreScale& scale = scale_of(id);
        int first = 1 + 3 * id;
        ok = ok && api->add_section(page_id, sections[id], &heading) == 0;
        ok = ok && api->add_int(page_id, number_labels[id], score_tooltip, s_sent[first],
                                static_cast<int32_t>(scale.min), static_cast<int32_t>(scale.max), 1,
                                ext_on_change, user_of(first), &s_items[first]) == 0;
        ok = ok && api->add_choice(page_id, level_labels[id], level_tooltip, scale.level_name, 4,
                                   s_sent[first + 1], ext_on_change, user_of(first + 1),
                                   &s_items[first + 1]) == 0;
        ok = ok && api->add_toggle(page_id, lock_labels[id], lock_tooltip, s_sent[first + 2],
                                   ext_on_change, user_of(first + 2), &s_items[first + 2]) == 0;
    }
    ok = ok && api->add_button(page_id, "Undo: back to the scores at load",
                               "Brings back the scores from the moment you loaded the save.",
                               ext_on_press, user_of(undo_item), &s_items[undo_item]) == 0;
    ok = ok && api->add_section(page_id, "Meters on the screen", &heading) == 0;
    for (int i = 0; i < 6 && ok; ++i) {
        const SettingItem& item = setting_items[i];
        int number = first_setting_item + i;
        ok = api->add_choice(page_id, item.label, item.tooltip, item.options, item.count,
                             s_sent[number], ext_on_change, user_of(number), &s_items[number]) == 0;
    }
    if (!ok) ext_page_remove();
    return ok;
}

// Pushes every value and the status that changed since they were last handed over; false
// when VISE Menu refused any of it.
bool bring_page_up_to_date() {
    bool ok = true;
    for (int item = 1; item < item_count; ++item) {
        if (item == undo_item) continue;
        int32_t value = ext_page_value(item);
        if (value == s_sent[item]) continue;
        int32_t result;
        if (item == 1 || item == 4 || item == 7)
            result = ext_api->set_int(s_items[item], value);
        else if (item == 3 || item == 6 || item == 9)
            result = ext_api->set_toggle(s_items[item], value);
        else
            result = ext_api->set_choice(s_items[item], value);
        s_sent[item] = value;
        ok = ok && result == 0;
    }
    const char* status = ext_page_status();
    if (std::strcmp(status, s_text) != 0) {
        int32_t result = ext_api->set_text(s_items[0], status);
        std::snprintf(s_text, sizeof s_text, "%s", status);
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
    platform_lock(s_changes_lock);
    if (s_change_count < change_capacity) s_changes[s_change_count++] = {item, value};
    platform_unlock(s_changes_lock);
}

void ext_on_press(void* user) {
    ext_on_change(user, 1);
}

bool ext_page_tick(uint64_t now) {
    ExtChange changes[change_capacity];
    platform_lock(s_changes_lock);
    int count = s_change_count;
    std::memcpy(changes, s_changes, sizeof(ExtChange) * static_cast<size_t>(count));
    s_change_count = 0;
    platform_unlock(s_changes_lock);

    bool settings_changed = false;
    for (int i = 0; i < count; ++i) {
        // The item number comes back from VISE Menu: one we never handed out is no index.
        if (changes[i].item < 0 || changes[i].item >= item_count) continue;
        s_sent[changes[i].item] = changes[i].item == undo_item ? 0 : changes[i].value;
        settings_changed |= apply_change(changes[i], now);
    }

    if (now < s_next_check && count == 0) return settings_changed;
    s_next_check = now + look_interval_ms;
    const ExtMenuApi* api = find_ext_menu();
    if (api != ext_api) {
        // A record that has gone or changed is forgotten without a call into it.
        ext_api = nullptr;
        if (api && now >= s_next_add) {
            s_next_add = now + add_interval_ms;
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
    if (!ext_api) return;
    if (find_ext_menu() == ext_api) ext_api->remove_page(s_page);
    ext_api = nullptr;
}

bool ext_menu_is_open() {
    // VISE Menu may have been unloaded since the last look: not even the record's fields may
    // be read before it is known to be the one still handed out.
    if (!ext_api || find_ext_menu() != ext_api) return false;
    return ext_api->is_open && ext_api->is_open() != 0;
}

int32_t ext_page_value(int item) {
    if (int32_t* field = setting_field(item)) return *field;
    if (item < 1 || item > 9) return 0;
    int id = (item - 1) / 3, kind = (item - 1) % 3;
    float value = shown_score(id);
    if (kind == 0) return static_cast<int32_t>(std::lround(value));
    if (kind == 1) return level_of(scale_of(id), value);
    return settings.lock[id] != 0 ? 1 : 0;
}

const char* ext_page_status() {
    static char status[120];
    if (!story.loaded) return "Load your story first";
    if (menu.message[0]) {
        // VISE Menu's text line takes 119 bytes.
        size_t length = std::min(std::strlen(menu.message), sizeof status - 1);
        std::memcpy(status, menu.message, length);
        status[length] = '\0';
        return status;
    }
    if (story.current.story_locked) return "The story locked the relationship";
    return "Your next save keeps a change";
}

void reset_ext_page() {
    ext_api = nullptr;
    platform_lock(s_changes_lock);
    s_change_count = 0;
    platform_unlock(s_changes_lock);
    s_page = nullptr;
    std::fill(std::begin(s_items), std::end(s_items), nullptr);
    std::fill(std::begin(s_sent), std::end(s_sent), 0);
    s_text[0] = '\0';
    s_next_check = s_next_add = 0;
}
