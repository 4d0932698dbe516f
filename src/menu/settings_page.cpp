#include "menu/settings_page.h"

#include "commands/commands.h"
#include "commands/player_settings.h"
#include "host/data_layout.h"
#include "host/host_api.h"
#include "host/input_codes.h"
#include "settings/settings.h"
#include "text/text.h"
#include "text/texts.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace {

// The page's rows, in the order they are drawn; a row's target is its SettingsRow.
constexpr Row settings_rows[] = {
    {.kind = RowKind::choice, .label = TextId::row_language, .target = settings_language},
    {.kind = RowKind::number, .label = TextId::row_keep_backups, .target = settings_keep_backups},
    {.kind = RowKind::key,
     .label = TextId::row_menu_key,
     .target = settings_menu_key,
     .align = ValueAlign::right},
    {.kind = RowKind::choice, .label = TextId::row_controller, .target = settings_controller},
    {.kind = RowKind::key,
     .label = TextId::row_show_key,
     .target = settings_show_key,
     .align = ValueAlign::right},
    {.kind = RowKind::choice, .label = TextId::row_colours, .target = settings_colours},
    {.kind = RowKind::choice, .label = TextId::row_opacity, .target = settings_opacity},
    {.kind = RowKind::action,
     .label = TextId::row_back_up_now,
     .target = settings_back_up_now,
     .align = ValueAlign::right},
};
static_assert(std::size(settings_rows) == settings_back_up_now + 1);
static_assert(settings_rows[settings_show_key].target == settings_show_key);

constexpr uint32_t key_escape = 0x1B;
// The keys that move the menu: no other use may take them.
constexpr uint32_t menu_keys[] = {key_up, key_down, key_left, key_right, key_enter, key_backspace};

struct PageState {
    KeyCapture capture;
    char pad_as_written[32]; // pad= as the file spells it, for a chord the page does not offer
};
PageState s_page;

// A key as the page shows it: as the file writes it, "None" for none.
void copy_key(RowText& value, int32_t code) {
    if (code == 0)
        copy_text(value.text, text(TextId::option_none));
    else
        copy_text(value.text, key_text(code).text);
}

// Keep backups one step further, without wrapping; answers whether it moved.
bool step_keep_backups(int step) {
    int32_t keep = settings.keep_backups;
    int32_t next = keep > most_backups_offered ? (step < 0 ? most_backups_offered : keep)
                                               : std::clamp(keep + step, 0, most_backups_offered);
    if (next == keep) return false;
    set_keep_backups(next);
    return true;
}

bool choose(int row, int step) {
    switch (row) {
    case settings_language:
        choose_language(next_language(step), true);
        return true;
    case settings_controller: {
        int next =
            wrapped(pad_choice_of(settings.pad), step, static_cast<int>(std::size(pad_choices)));
        set_number_setting(&Settings::pad, pad_choices[next].buttons);
        return true;
    }
    case settings_colours:
        set_colours_setting(static_cast<ColourSet>(
            wrapped(settings.colours, step, static_cast<int>(std::size(colour_set_options)))));
        return true;
    case settings_opacity: {
        int next = wrapped(opacity_choice_of(settings.opacity), step,
                           static_cast<int>(std::size(opacity_values)));
        set_number_setting(&Settings::opacity, opacity_values[next]);
        return true;
    }
    default:
        return false;
    }
}

} // namespace

const KeyCapture& key_capture = s_page.capture;

int settings_row_count() {
    return row_count(settings_rows);
}

Row settings_row(int number) {
    return row_of(settings_rows, number);
}

RowText settings_value_text(const Row& row) {
    RowText value{};
    if (row.kind == RowKind::key && s_page.capture.row == row.target) {
        copy_text(value.text, text(TextId::value_press_a_key));
        return value;
    }
    switch (row.target) {
    case settings_language:
        copy_text(value.text, language_choices.choices[language_choices.current].name);
        break;
    case settings_keep_backups:
        if (settings.keep_backups <= 0)
            copy_text(value.text, text(TextId::option_all));
        else
            std::snprintf(value.text, sizeof value.text, "%d", settings.keep_backups);
        break;
    case settings_menu_key:
        copy_key(value, settings.key);
        break;
    case settings_controller: {
        int choice = pad_choice_of(settings.pad);
        if (choice < 0)
            copy_text(value.text, s_page.pad_as_written);
        else if (pad_choices[choice].buttons == 0)
            copy_text(value.text, text(TextId::option_none));
        else
            copy_text(value.text, pad_choices[choice].name);
        break;
    }
    case settings_show_key:
        copy_key(value, settings.show_key);
        break;
    case settings_colours:
        copy_text(value.text, text(colour_set_options[settings.colours]));
        break;
    case settings_opacity:
        copy_text(value.text, opacity_names[std::max(0, opacity_choice_of(settings.opacity))]);
        break;
    default:
        break;
    }
    return value;
}

bool run_settings_command(const Row& row, MenuCommand command, bool repeat, uint64_t) {
    int step = command == command_left ? -1 : 1;
    if (row.kind == RowKind::key) {
        if (command == command_accept && !repeat) {
            s_page.capture = {row.target, false};
            return false;
        }
        // Left or Right on the show-meters key: no key.
        if (row.target == settings_show_key && command != command_accept && !repeat &&
            settings.show_key != 0) {
            set_number_setting(&Settings::show_key, 0);
            return true;
        }
        return false;
    }
    if (row.kind == RowKind::action) {
        // A backup takes a moment: once per press, never for a held key.
        if (command == command_accept && !repeat) back_up_on_demand();
        return false;
    }
    if (command == command_accept) return false;
    if (row.kind == RowKind::number) return step_keep_backups(step);
    return !repeat && choose(row.target, step);
}

void arm_key_capture() {
    s_page.capture.armed = s_page.capture.row >= 0;
}

bool capture_key(uint32_t key_code) {
    int row = s_page.capture.row;
    s_page.capture = {-1, false};
    if (row < 0 || key_code == key_escape) return false;
    bool moves_the_menu =
        std::find(std::begin(menu_keys), std::end(menu_keys), key_code) != std::end(menu_keys);
    auto code = static_cast<int32_t>(key_code);
    if (moves_the_menu) {
        set_message_line(text(TextId::message_key_moves_the_menu));
        return false;
    }
    if (row == settings_menu_key && code == settings.show_key) {
        set_message_line(text(TextId::message_key_shows_the_meters));
        return false;
    }
    if (row == settings_show_key && code == settings.key) {
        set_message_line(text(TextId::message_key_opens_the_menu));
        return false;
    }
    set_number_setting(row == settings_menu_key ? &Settings::key : &Settings::show_key, code);
    return true;
}

void cancel_key_capture() {
    s_page.capture = {-1, false};
}

void open_settings_page() {
    s_page.capture = {-1, false};
    std::string pad = read_ini_value(settings_path(), "pad");
    copy_text(s_page.pad_as_written, pad.c_str());
    refresh_language_choices();
}

void reset_settings_page() {
    s_page = {};
    s_page.capture = {-1, false};
}
