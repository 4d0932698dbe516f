#include "menu/menu_screen.h"

#include "changes/score_changes.h"
#include "settings/settings.h"
#include "story/score_model.h"
#include "text/text.h"
#include "text/texts.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {
constexpr MenuState closed_menu = {false, row_profile, score_jason, {}};
MenuState s_menu = closed_menu;
} // namespace
const MenuState& menu = s_menu;

namespace {

// What a row does when it is changed.
enum class RowKind {
    character,  // whose profile the score rows show
    score_step, // a score, a step at a time
    score_jump, // a score, a level at a time
    score_lock, // a score's lock
    undo,       // every score back to the load
    setting,    // a display setting
};
struct RowInfo {
    TextId label;
    bool indented;
    RowKind kind;
};
// The score rows; the display settings' rows take their labels from the settings' table.
constexpr RowInfo score_rows[row_profile_meter] = {
    {TextId::row_character, false, RowKind::character},
    {TextId::row_profile, false, RowKind::score_step},
    {TextId::row_jump, true, RowKind::score_jump},
    {TextId::row_lock, true, RowKind::score_lock},
    {TextId::row_relationship, false, RowKind::score_step},
    {TextId::row_jump, true, RowKind::score_jump},
    {TextId::row_lock, true, RowKind::score_lock},
    {TextId::row_undo, false, RowKind::undo},
};

RowInfo row_info(int row) {
    if (row < row_profile_meter) return score_rows[row];
    return {display_settings[row - row_profile_meter].label, false, RowKind::setting};
}

// The row's setting moves one place, wrapping round its list.
bool change_setting(int row, int step) {
    if (row < row_profile_meter || row >= menu_row_count) return false;
    int which = row - row_profile_meter;
    const DisplaySettingInfo& setting = display_settings[which];
    int count = setting.option_count;
    set_display_setting(which, (setting.get(settings) + count + step) % count);
    return true;
}

void copy(RowText& row, const char* value) {
    copy_text(row.text, value);
}

// Up or Down: the next row, wrapping round at either end unless the key is held.
void move_selection(int direction, bool repeat) {
    int& row = s_menu.selected_row;
    int next = row + direction;
    if (next >= 0 && next < menu_row_count)
        row = next;
    else if (!repeat)
        row = (next + menu_row_count) % menu_row_count;
}

// The score rows and Undo. Without a story nothing changes, and a score the story holds stays
// as it is; answers whether a setting (a lock) changed.
bool change_score_row(int row, MenuCommand command, int step, bool repeat, uint64_t now) {
    if (!story.loaded) {
        set_menu_message(text(TextId::message_load_first));
        return false;
    }
    RowKind kind = row_info(row).kind;
    if (kind == RowKind::undo) {
        if (command == command_accept && !repeat && !request_undo(now))
            set_menu_message(text(TextId::message_nothing_to_undo));
        return false;
    }
    int id = score_of_row(row);
    if (score_is_frozen(story.current, id)) {
        set_menu_message(frozen_message(id));
        return false;
    }
    if (kind == RowKind::score_lock) {
        if (repeat) return false;
        set_lock(id, settings.lock[id] == 0);
        return true;
    }
    // A or Enter only confirms; a held direction steps on, but jumps one level per press.
    if (command == command_accept) return false;
    if (kind == RowKind::score_step)
        request_step(id, step, now);
    else if (!repeat)
        request_jump(id, step, now);
    return false;
}

} // namespace

RowLabel row_label(int row) {
    RowInfo info = row_info(row);
    return {text(info.label), info.indented};
}

int score_of_row(int row) {
    if (row >= row_profile && row <= row_profile_lock) return menu.shown_character;
    if (row >= row_relationship && row <= row_relationship_lock) return score_relationship;
    return -1;
}

bool row_disabled(int row) {
    if (row < row_profile || row > row_undo) return false;
    if (!story.loaded) return true;
    int id = score_of_row(row);
    return id >= 0 && score_is_frozen(story.current, id);
}

void set_menu_message(const char* text) {
    copy_text(s_menu.message, text);
}

void toggle_menu(int current_character) {
    s_menu.open = !s_menu.open;
    if (s_menu.open) s_menu.shown_character = current_character;
    set_menu_message("");
}

void close_menu() {
    s_menu.open = false;
    set_menu_message("");
}

void reset_menu() {
    s_menu = closed_menu;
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
    int row = s_menu.selected_row;
    switch (row_info(row).kind) {
    case RowKind::character:
        if (!repeat) s_menu.shown_character = 1 - s_menu.shown_character;
        return false;
    case RowKind::setting:
        return !repeat && change_setting(row, step);
    default:
        return change_score_row(row, command, step, repeat, now);
    }
}

RowText row_value_text(int row) {
    RowText value{};
    int id = score_of_row(row);
    bool locked_by_story = story.current.story_locked;
    if (row >= row_profile && row <= row_undo && !story.loaded) return value;
    switch (row) {
    case row_character:
        copy(value, menu.shown_character == score_lucia ? "Lucia" : "Jason");
        break;
    case row_profile:
        copy(value, format_score(shown_score(id), false).text);
        break;
    case row_relationship:
        copy(value, locked_by_story ? text(TextId::status_locked_by_the_story)
                                    : format_score(shown_score(id), false).text);
        break;
    case row_profile_level:
    case row_relationship_level:
        if (row == row_profile_level || !locked_by_story)
            copy(value, level_label(id, story.current, shown_score(id)));
        break;
    case row_profile_lock:
    case row_relationship_lock:
        if (row == row_profile_lock || !locked_by_story)
            copy(value, text(settings.lock[id] ? TextId::option_on : TextId::option_off));
        break;
    case row_undo:
        break;
    default: {
        const DisplaySettingInfo& setting = display_settings[row - row_profile_meter];
        int32_t option = std::clamp(setting.get(settings), 0, setting.option_count - 1);
        copy(value, text(setting.options[option]));
        break;
    }
    }
    return value;
}
