#pragma once
// Every key of Varleck.ini, one line each in the file's order: how the template writes it, how
// it is read and written back, and how the menus offer it. The template, the load and the save
// walk this table; a menu's row names its line with setting_named.

#include "settings/settings.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

// How the menus offer a setting, and so what its get and set take.
enum class SettingForm : uint8_t {
    file_only, // no menu shows it
    choice,    // one of its options, by place: `options` as texts of ours, or `shown_names`
    count,     // a whole number from `lowest` to `highest`, 0 shown as All
    key,       // a key, captured at a press: its virtual-key code, 0 for none
    chord,     // one of pad_choices: its buttons; another written by hand shows as written
    language,  // one of the language list's entries (commands/player_settings.h): no get or set
};

struct SettingInfo {
    const char* key;             // under [Varleck]
    const char* comment;         // the template's comment above the key, after "; "; null for none
    const char* written_default; // the template's value, as the file spells it
    // Takes the value as the file spells it into `values`; null for a key read afresh where it
    // is used (saves=, backups=).
    void (*read)(const SettingInfo& setting, Settings& values, const std::string& raw) = nullptr;
    // The value as the menus write it; false when it has no line of ours (a chord the menus do
    // not offer). Null for a key the menus never write.
    bool (*write)(const SettingInfo& setting, const Settings& values, std::string& text) = nullptr;
    SettingForm form = SettingForm::file_only;
    bool meters = false; // a setting of the meters: each menu's display_setting line shows it
    std::span<const char* const> names = {};       // a choice's values in the file, by place
    std::span<const TextId> options = {};          // a choice's values as the menus show them
    std::span<const char* const> shown_names = {}; // or as they show them, untranslated
    int32_t (*get)(const Settings& values) = nullptr;
    void (*set)(Settings& values, int32_t value) = nullptr; // a value the form allows
    int32_t lowest = 0, highest = 0;                        // a count's range on the menus
    TextId label = TextId::page_description;                // the menus' row and item
    TextId tooltip = TextId::page_description;              // the page's item
    bool arrows_clear = false;                              // a key that Left or Right sets to none
    // Where the save writes it (a key the file lacks is added in this order, and the log names
    // keys not written so): by rank, then in the table's order. The menus' keys came in an
    // order of their own, which files out there have.
    uint8_t written_rank = 0;

    int32_t option_count() const {
        return static_cast<int32_t>(options.empty() ? shown_names.size() : options.size());
    }
};
// The name the meters' settings go by where only they matter.
using DisplaySettingInfo = SettingInfo;

namespace setting_access {

template <auto field> int32_t get_field(const Settings& values) {
    return static_cast<int32_t>(values.*field);
}
template <auto field> void set_field(Settings& values, int32_t value) {
    values.*field = static_cast<std::remove_reference_t<decltype(values.*field)>>(value);
}
template <int id> int32_t get_lock(const Settings& values) {
    return values.lock[id] != 0 ? 1 : 0;
}
template <int id> void set_lock(Settings& values, int32_t on) {
    values.lock[id] = on != 0 ? 1 : 0;
}
inline int32_t get_opacity(const Settings& values) {
    auto found = std::find(std::begin(opacity_values), std::end(opacity_values), values.opacity);
    return found == std::end(opacity_values) ? 0 : static_cast<int32_t>(found - opacity_values);
}
inline void set_opacity(Settings& values, int32_t place) {
    values.opacity = opacity_values[place];
}

// A choice by its names: anything else leaves the value it had.
void read_choice(const SettingInfo& setting, Settings& values, const std::string& raw);
bool write_choice(const SettingInfo& setting, const Settings& values, std::string& text);
// A key, or none: anything else leaves the value it had.
void read_key(const SettingInfo& setting, Settings& values, const std::string& raw);
bool write_key(const SettingInfo& setting, const Settings& values, std::string& text);
void read_pad(const SettingInfo& setting, Settings& values, const std::string& raw);
bool write_pad(const SettingInfo& setting, const Settings& values, std::string& text);
// A whole number, in decimal.
bool write_number(const SettingInfo& setting, const Settings& values, std::string& text);
void read_seconds(const SettingInfo& setting, Settings& values, const std::string& raw);
void read_backup(const SettingInfo& setting, Settings& values, const std::string& raw);
void read_keep_backups(const SettingInfo& setting, Settings& values, const std::string& raw);
// One of opacity_values, in percent; its get and set take its place among them.
void read_opacity(const SettingInfo& setting, Settings& values, const std::string& raw);
bool write_opacity(const SettingInfo& setting, const Settings& values, std::string& text);
void read_language(const SettingInfo& setting, Settings& values, const std::string& raw);
bool write_language(const SettingInfo& setting, const Settings& values, std::string& text);

} // namespace setting_access

// A choice of the meters, whose names in the file and options on the screen must agree.
template <size_t count>
constexpr SettingInfo
display_setting(const char* key, TextId label, TextId tooltip, const char* const (&names)[count],
                const TextId (&options)[count], int32_t (*get)(const Settings&),
                void (*set)(Settings&, int32_t)) {
    static_assert(count >= 2 && count <= display_option_capacity);
    return {.key = key,
            .comment = nullptr,
            .written_default = nullptr,
            .read = setting_access::read_choice,
            .write = setting_access::write_choice,
            .form = SettingForm::choice,
            .meters = true,
            .names = names,
            .options = options,
            .get = get,
            .set = set,
            .label = label,
            .tooltip = tooltip};
}

namespace shipped_setting_lines {
using namespace setting_access;
namespace options = display_setting_options;

// A display setting with the template's lines.
constexpr SettingInfo meters_setting(SettingInfo line, const char* comment,
                                     const char* written_default) {
    line.comment = comment;
    line.written_default = written_default;
    return line;
}
template <int id> constexpr SettingInfo lock_setting(const char* key, const char* comment) {
    return {.key = key,
            .comment = comment,
            .written_default = "off",
            .read = read_choice,
            .write = write_choice,
            .names = off_on_names,
            .get = get_lock<id>,
            .set = set_lock<id>};
}

// The shipped table, in the order of the template. The meters' settings come first, in the
// order of their rows.
inline constexpr SettingInfo table[] = {
    meters_setting(display_setting("profile", TextId::setting_profile_meter, TextId::tooltip_meter,
                                   display_mode_names, options::display,
                                   get_field<&Settings::profile>, set_field<&Settings::profile>),
                   "on: always on the screen. dynamic: only for a few seconds when the score "
                   "changes. off: never.",
                   "dynamic"),
    meters_setting(display_setting("relationship", TextId::setting_relationship_meter,
                                   TextId::tooltip_meter, display_mode_names, options::display,
                                   get_field<&Settings::relationship>,
                                   set_field<&Settings::relationship>),
                   nullptr, "dynamic"),
    meters_setting(
        display_setting("characters", TextId::setting_characters, TextId::tooltip_characters,
                        character_choice_names, options::characters,
                        get_field<&Settings::characters>, set_field<&Settings::characters>),
        "current: the profile of the character you play. both: Jason and Lucia.", "current"),
    meters_setting(display_setting("position", TextId::setting_position, TextId::tooltip_position,
                                   meter_position_names, options::position,
                                   get_field<&Settings::position>, set_field<&Settings::position>),
                   "top left, top center, top right, bottom left, bottom right", "bottom right"),
    meters_setting(display_setting("size", TextId::setting_size, TextId::tooltip_size,
                                   meter_size_names, options::size, get_field<&Settings::size>,
                                   set_field<&Settings::size>),
                   "small, medium, large, huge", "medium"),
    meters_setting(display_setting("flash", TextId::setting_flash, TextId::tooltip_flash,
                                   off_on_names, options::off_on, get_field<&Settings::flash>,
                                   set_field<&Settings::flash>),
                   "on: the bar flashes green when the score goes up, and red when it goes down. "
                   "off: no flash",
                   "on"),
    lock_setting<score_jason>("lock jason",
                              "on: the mod holds this score, and the game cannot change it"),
    lock_setting<score_lucia>("lock lucia", nullptr),
    lock_setting<score_relationship>("lock relationship", nullptr),
    {.key = "seconds",
     .comment = "how long a dynamic meter stays, 2 to 30",
     .written_default = "6",
     .read = read_seconds},
    {.key = "key",
     .comment = "the key for the menu: F1 to F24, a letter, a number, home, end, or a key code "
                "such as 0x7B. none: no key",
     .written_default = "F12",
     .read = read_key,
     .write = write_key,
     .form = SettingForm::key,
     .get = get_field<&Settings::key>,
     .set = set_field<&Settings::key>,
     .label = TextId::row_menu_key},
    {.key = "pad",
     .comment = "the controller buttons for the menu, pressed together: A B X Y LB RB LS RS VIEW "
                "MENU UP DOWN LEFT RIGHT. none: no buttons",
     .written_default = "RB+LS",
     .read = read_pad,
     .write = write_pad,
     .form = SettingForm::chord,
     .get = get_field<&Settings::pad>,
     .set = set_field<&Settings::pad>,
     .label = TextId::row_controller},
    {.key = "backup",
     .comment = "1: back up the saves before the first change of a score. 0: no backup",
     .written_default = "1",
     .read = read_backup},
    {.key = "saves",
     .comment = "the folder with your saves, only if the mod cannot find it",
     .written_default = ""},
    {.key = "keep backups",
     .comment = "how many backups to keep: older ones are removed, but never the first one. 0: "
                "keep all",
     .written_default = "0",
     .read = read_keep_backups,
     .write = write_number,
     .form = SettingForm::count,
     .get = get_field<&Settings::keep_backups>,
     .set = set_field<&Settings::keep_backups>,
     .lowest = 0,
     .highest = 20,
     .label = TextId::row_keep_backups,
     .tooltip = TextId::tooltip_keep_backups,
     .written_rank = 3},
    {.key = "backups",
     .comment = "a folder for the backups, by its full path, such as D:\\Varleck backups. empty: "
                "the backups folder here",
     .written_default = ""},
    {.key = "language",
     .comment = "the language of the texts on the screen: en, de, fr, es, it, pt-br, pl, ru, or "
                "auto for that of Windows",
     .written_default = "en",
     .read = read_language,
     .write = write_language,
     .form = SettingForm::language,
     .label = TextId::row_language,
     .tooltip = TextId::tooltip_language,
     .written_rank = 2},
    {.key = "show key",
     .comment = "the key that shows the meters for a few seconds: as key. none: no key",
     .written_default = "none",
     .read = read_key,
     .write = write_key,
     .form = SettingForm::key,
     .get = get_field<&Settings::show_key>,
     .set = set_field<&Settings::show_key>,
     .label = TextId::row_show_key,
     .arrows_clear = true,
     .written_rank = 1},
    {.key = "colours",
     .comment = "standard: green and red. colour-blind: blue and orange, with a triangle",
     .written_default = "standard",
     .read = read_choice,
     .write = write_choice,
     .form = SettingForm::choice,
     .names = colour_set_names,
     .options = colour_set_options,
     .get = get_field<&Settings::colours>,
     .set = set_field<&Settings::colours>,
     .label = TextId::row_colours,
     .tooltip = TextId::tooltip_colours,
     .written_rank = 4},
    {.key = "opacity",
     .comment = "how opaque the meters are: 100, 80, 60 or 40",
     .written_default = "100",
     .read = read_opacity,
     .write = write_opacity,
     .form = SettingForm::choice,
     .shown_names = opacity_names,
     .get = get_opacity,
     .set = set_opacity,
     .label = TextId::row_opacity,
     .tooltip = TextId::tooltip_opacity,
     .written_rank = 4},
};

} // namespace shipped_setting_lines

// The shipped table's line for `key`; a key it lacks does not compile.
consteval const SettingInfo* setting_named(std::string_view key) {
    for (const SettingInfo& setting : shipped_setting_lines::table)
        if (key == setting.key) return &setting;
    throw "no such key in Varleck.ini";
}

// Owned by settings_file.cpp: the shipped table, or a test's; and its leading lines of the
// meters, which both menus show in their order.
extern const std::span<const SettingInfo>& setting_table;
extern const std::span<const SettingInfo>& display_settings;

// Sets `setting` (a line of setting_table) to `value`, in memory; a value its form does not
// allow is the caller's bug. Saving is the caller's.
void set_setting(const SettingInfo& setting, int32_t value);

// For tests.
// The table from now on (its meters' settings first, at most display_setting_capacity of
// them); an empty table puts the shipped one back.
void use_setting_table(std::span<const SettingInfo> table);
