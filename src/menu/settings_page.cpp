#include "menu/settings_page.h"

#include "commands/commands.h"
#include "commands/player_settings.h"
#include "host/input_codes.h"
#include "settings/settings.h"
#include "text/text.h"
#include "text/texts.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr const SettingInfo* menu_key = setting_named("key");
constexpr const SettingInfo* show_key = setting_named("show key");

// The page's rows, in the order they are drawn.
constexpr Row settings_rows[] = {
    {.kind = RowKind::setting, .setting = setting_named("language")},
    {.kind = RowKind::setting, .setting = setting_named("keep backups")},
    {.kind = RowKind::setting, .setting = menu_key, .align = ValueAlign::right},
    {.kind = RowKind::setting, .setting = setting_named("pad")},
    {.kind = RowKind::setting, .setting = show_key, .align = ValueAlign::right},
    {.kind = RowKind::setting, .setting = setting_named("colours")},
    {.kind = RowKind::setting, .setting = setting_named("opacity")},
    {.kind = RowKind::action, .label = TextId::row_back_up_now, .align = ValueAlign::right},
};

constexpr uint32_t key_escape = 0x1B;
// The keys that move the menu: no other use may take them.
constexpr uint32_t menu_keys[] = {key_up, key_down, key_left, key_right, key_enter, key_backspace};

KeyCapture s_capture;

} // namespace

const KeyCapture& key_capture = s_capture;

int settings_row_count() {
    return row_count(settings_rows);
}

Row settings_row(int number) {
    return row_of(settings_rows, number);
}

int settings_row_number(TextId label) {
    return row_number(settings_rows, label);
}

bool run_settings_command(const Row& row, MenuCommand command, bool repeat, uint64_t) {
    if (row.kind == RowKind::action) {
        // A backup takes a moment: once per press, never for a held key.
        if (command == command_accept && !repeat) back_up_on_demand();
        return false;
    }
    if (row.kind != RowKind::setting) return false;
    const SettingInfo& setting = *row.setting;
    if (setting.form == SettingForm::key && command == command_accept) {
        if (!repeat) s_capture = {&setting, false};
        return false;
    }
    if (command == command_accept) return false;
    // A count steps on while the key is held; anything else moves once per press.
    if (repeat && setting.form != SettingForm::count) return false;
    return step_setting(setting, command == command_left ? -1 : 1, true);
}

void arm_key_capture() {
    s_capture.armed = s_capture.setting != nullptr;
}

bool capture_key(uint32_t key_code) {
    const SettingInfo* setting = s_capture.setting;
    s_capture = {};
    if (!setting || key_code == key_escape) return false;
    bool moves_the_menu =
        std::find(std::begin(menu_keys), std::end(menu_keys), key_code) != std::end(menu_keys);
    auto code = static_cast<int32_t>(key_code);
    if (moves_the_menu) {
        set_message_line(text(TextId::message_key_moves_the_menu));
        return false;
    }
    if (setting == menu_key && code == settings.show_key) {
        set_message_line(text(TextId::message_key_shows_the_meters));
        return false;
    }
    if (setting == show_key && code == settings.key) {
        set_message_line(text(TextId::message_key_opens_the_menu));
        return false;
    }
    set_setting(*setting, code);
    return true;
}

void cancel_key_capture() {
    s_capture = {};
}

void open_settings_page() {
    s_capture = {};
    refresh_setting_choices();
}

void reset_settings_page() {
    s_capture = {};
}
