#include "menu/menu_screen.h"

#include "changes/score_changes.h"
#include "commands/commands.h"
#include "commands/player_settings.h"
#include "menu/settings_page.h"
#include "settings/settings.h"
#include "story/score_model.h"
#include "text/text.h"
#include "text/texts.h"

#include <algorithm>
#include <iterator>

namespace {

// The menu's rows, in the order they are drawn.
constexpr Row menu_rows[] = {
    {.kind = RowKind::character,
     .label = TextId::row_character,
     .heading = TextId::menu_heading_scores},
    {.kind = RowKind::score,
     .label = TextId::row_profile,
     .target = shown_profile,
     .refusal = score_refusal},
    {.kind = RowKind::level,
     .label = TextId::row_jump,
     .target = shown_profile,
     .indented = true,
     .refusal = score_refusal},
    {.kind = RowKind::lock,
     .label = TextId::row_lock,
     .target = shown_profile,
     .indented = true,
     .refusal = score_refusal},
    {.kind = RowKind::score,
     .label = TextId::row_relationship,
     .target = score_relationship,
     .refusal = score_refusal},
    {.kind = RowKind::level,
     .label = TextId::row_jump,
     .target = score_relationship,
     .indented = true,
     .refusal = score_refusal},
    {.kind = RowKind::lock,
     .label = TextId::row_lock,
     .target = score_relationship,
     .indented = true,
     .refusal = score_refusal},
    // Undo has no value to choose.
    {.kind = RowKind::undo,
     .label = TextId::row_undo,
     .target = every_score,
     .align = ValueAlign::right,
     .refusal = score_refusal},
    {.kind = RowKind::display_setting,
     .label = TextId::menu_heading_meters,
     .heading = TextId::menu_heading_meters},
    {.kind = RowKind::page, .label = TextId::row_settings, .align = ValueAlign::right},
};

// Closed, the selection on the profile.
constexpr MenuState closed_menu = {false, row_number(menu_rows, TextId::row_profile), score_jason,
                                   false};
MenuState s_menu = closed_menu;

} // namespace
const MenuState& menu = s_menu;

namespace {

// Back to the scores' page, on the row that leads to the settings.
void leave_settings_page() {
    if (!s_menu.settings_page) return;
    cancel_key_capture();
    s_menu.settings_page = false;
    s_menu.selected_row = row_number(menu_rows, TextId::row_settings);
}

// Up or Down: the next row, wrapping round at either end unless the key is held.
void move_selection(int direction, bool repeat) {
    int count = menu_row_count();
    int& row = s_menu.selected_row;
    int next = row + direction;
    if (next >= 0 && next < count)
        row = next;
    else if (!repeat)
        row = (next + count) % count;
}

// What a press on a score row or Undo asks for. A or Enter only confirms a value; a held
// direction steps on, but jumps one level per press; a lock and Undo change once per press.
ScoreCommand score_command(const Row& row, MenuCommand command, int step, bool repeat) {
    ScoreCommand look = {ScoreRequest::look, row.target, 0};
    switch (row.kind) {
    case RowKind::score:
        if (command == command_accept) return look;
        return {ScoreRequest::step, row.target, step};
    case RowKind::level:
        if (command == command_accept || repeat) return look;
        return {ScoreRequest::jump, row.target, step};
    case RowKind::lock:
        if (repeat) return look;
        return {ScoreRequest::lock, row.target, settings.lock[row.target] == 0};
    case RowKind::undo:
        if (command != command_accept || repeat) return look;
        return {ScoreRequest::undo, row.target, 0};
    default:
        return {ScoreRequest::look, every_score, 0};
    }
}

} // namespace

int menu_row_count() {
    return s_menu.settings_page ? settings_row_count() : row_count(menu_rows);
}

Row menu_row(int number) {
    if (s_menu.settings_page) return settings_row(number);
    Row row = row_of(menu_rows, number);
    if (row.target == shown_profile) row.target = static_cast<int8_t>(menu.shown_character);
    return row;
}

int menu_row_number(TextId label, std::optional<TextId> under) {
    return s_menu.settings_page ? settings_row_number(label) : row_number(menu_rows, label, under);
}

int menu_heading_count() {
    return s_menu.settings_page ? 0 : heading_count(menu_rows);
}

bool row_disabled(const Row& row) {
    return row.refusal && row.refusal(row.target).has_value();
}

void toggle_menu(int current_character) {
    s_menu.open = !s_menu.open;
    if (s_menu.open) s_menu.shown_character = current_character;
    leave_settings_page();
    set_message_line("");
}

void close_menu() {
    s_menu.open = false;
    leave_settings_page();
    set_message_line("");
}

void go_back() {
    if (key_capture.setting) {
        cancel_key_capture();
    } else if (s_menu.settings_page) {
        leave_settings_page();
        set_message_line("");
    } else {
        close_menu();
    }
}

void reset_menu() {
    s_menu = closed_menu;
    reset_settings_page();
}

bool handle_menu_command(MenuCommand command, bool repeat, uint64_t now) {
    if (command == command_up || command == command_down) {
        move_selection(command == command_up ? -1 : 1, repeat);
        return false;
    }
    int step = command == command_left                                 ? -1
               : command == command_right || command == command_accept ? 1
                                                                       : 0;
    if (step == 0) return false;
    Row row = menu_row(s_menu.selected_row);
    if (s_menu.settings_page) return run_settings_command(row, command, repeat, now);
    switch (row.kind) {
    case RowKind::page:
        if (command != command_left && !repeat) {
            s_menu.settings_page = true;
            s_menu.selected_row = 0;
            open_settings_page();
        }
        return false;
    case RowKind::character:
        if (!repeat) s_menu.shown_character = 1 - s_menu.shown_character;
        return false;
    case RowKind::setting: // a display setting: A or Enter moves it on as Right does
        return !repeat && step_setting(*row.setting, step, true);
    default:
        return run_score_command(score_command(row, command, step, repeat), now);
    }
}

RowText row_value_text(const Row& row) {
    RowText value{};
    int id = row.target;
    bool score_row = shows_a_score(row.kind);
    if (score_row && !story.loaded) return value;
    // A relationship the story locks only says so, on its first row.
    if (score_row && id == score_relationship && story.current.story_locked) {
        value.status = true;
        if (row.kind == RowKind::score)
            copy_text(value.text, text(TextId::status_locked_by_the_story));
        return value;
    }
    switch (row.kind) {
    case RowKind::character:
        copy_text(value.text, text(menu.shown_character == score_lucia ? TextId::name_lucia
                                                                       : TextId::name_jason));
        break;
    case RowKind::score:
        copy_text(value.text, format_score(shown_score(id), false).text);
        break;
    case RowKind::level:
        copy_text(value.text, level_label(id, story.current, shown_score(id)));
        break;
    case RowKind::lock:
        copy_text(value.text, text(settings.lock[id] ? TextId::option_on : TextId::option_off));
        break;
    case RowKind::setting:
        if (key_capture.setting == row.setting)
            copy_text(value.text, text(TextId::value_press_a_key));
        else
            copy_text(value.text, setting_value_text(*row.setting).text);
        break;
    default:
        break;
    }
    return value;
}
