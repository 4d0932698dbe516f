#include "menu/menu_screen.h"

#include "menu/score_changes.h"
#include "meters/draw.h"
#include "meters/meter_drawing.h"
#include "settings/settings.h"
#include "story/score_model.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {
constexpr MenuState closed_menu = {false, row_profile, score_jason, {}};
MenuState s_menu = closed_menu;
} // namespace
const MenuState& menu = s_menu;

namespace {

struct RowInfo {
    const char* label;
    bool indented;
};
// The score rows; the display settings' rows take their labels from the settings' table.
constexpr RowInfo score_rows[row_profile_meter] = {
    {"Character", false},    {"Criminal profile", false},
    {"Jump to level", true}, {"Lock", true},
    {"Relationship", false}, {"Jump to level", true},
    {"Lock", true},          {"Undo: back to the scores at load", false},
};

RowInfo row_info(int row) {
    if (row < row_profile_meter) return score_rows[row];
    return {display_settings[row - row_profile_meter].label, false};
}

constexpr uint32_t white = 0xFFFFFFFF;
constexpr uint32_t grey = 0xC8C8D2FF;
constexpr uint32_t dimmed = 0xC8C8D280;
constexpr uint32_t pink = 0xFF3C96FF;

// The score a row shows and changes; -1 for rows without one.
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

// The row's setting moves one place, wrapping round its list.
bool change_setting(int row, int step) {
    if (row < row_profile_meter || row >= menu_row_count) return false;
    int which = row - row_profile_meter;
    const DisplaySettingInfo& setting = display_settings[which];
    int count = setting.option_count;
    set_display_setting(which, (setting.get(settings) + count + step) % count);
    return true;
}

void copy(RowText& row, const char* text) {
    std::snprintf(row.text, sizeof row.text, "%s", text);
}

float panel_left(float width, float meters_width) {
    switch (settings.position) {
    case position_top_left:
    case position_bottom_left:
        return width - 96.0f - 640.0f;
    case position_top_center:
        // On screens narrower than 16:9 the panel would start off the left edge.
        return std::clamp((width - meters_width) * 0.5f - 640.0f - 16.0f, 0.0f, 96.0f);
    default:
        return 96.0f;
    }
}

} // namespace

void set_menu_message(const char* text) {
    std::snprintf(s_menu.message, sizeof s_menu.message, "%s", text);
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
    int& row = s_menu.selected_row;
    if (command == command_up || command == command_down) {
        int next = row + (command == command_up ? -1 : 1);
        if (next >= 0 && next < menu_row_count)
            row = next;
        else if (!repeat)
            row = (next + menu_row_count) % menu_row_count;
        return false;
    }
    int step;
    if (command == command_left)
        step = -1;
    else if (command == command_right || command == command_accept)
        step = 1;
    else
        return false;

    int id = score_of_row(row);
    if (row == row_character || row >= row_profile_meter) {
        if (repeat) return false;
        if (row == row_character) {
            s_menu.shown_character = 1 - s_menu.shown_character;
            return false;
        }
        return change_setting(row, step);
    }
    if (!story.loaded) {
        set_menu_message("Load your story first.");
        return false;
    }
    if (row == row_undo) {
        if (command == command_accept && !repeat && !request_undo(now))
            set_menu_message(nothing_to_undo_message);
        return false;
    }
    if (score_is_frozen(story.current, id)) {
        set_menu_message(frozen_message(id));
        return false;
    }
    if (row == row_profile_lock || row == row_relationship_lock) {
        if (repeat) return false;
        set_lock(id, settings.lock[id] == 0);
        return true;
    }
    if (command == command_accept) return false;
    if (row == row_profile || row == row_relationship) {
        request_step(id, step, now);
    } else if (!repeat) {
        request_jump(id, step, now);
    }
    return false;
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
        copy(value,
             locked_by_story ? "locked by the story" : format_score(shown_score(id), false).text);
        break;
    case row_profile_level:
    case row_relationship_level:
        if (row == row_profile_level || !locked_by_story)
            copy(value, level_label(id, story.current, shown_score(id)));
        break;
    case row_profile_lock:
    case row_relationship_lock:
        if (row == row_profile_lock || !locked_by_story)
            copy(value, off_on_names[settings.lock[id] != 0]);
        break;
    case row_undo:
        break;
    default: {
        const DisplaySettingInfo& setting = display_settings[row - row_profile_meter];
        int32_t option = std::clamp(setting.get(settings), 0, setting.option_count - 1);
        copy(value, setting.menu_values[option]);
        break;
    }
    }
    return value;
}

WrappedText wrap_text(std::string_view text, size_t width) {
    WrappedText wrapped{};
    constexpr int capacity = static_cast<int>(std::size(WrappedText{}.lines));
    while (text.size() > width && wrapped.count < capacity - 1) {
        size_t space = text.substr(0, width + 1).rfind(' ');
        size_t length = space != std::string_view::npos && space >= 1 ? space : width;
        wrapped.lines[wrapped.count++] = text.substr(0, length);
        text.remove_prefix(length);
        if (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    }
    if (!text.empty()) wrapped.lines[wrapped.count++] = text;
    return wrapped;
}

void draw_menu(float meters_width) {
    float width = virtual_width();
    float x0 = panel_left(width, meters_width);
    float left = x0 + 22.0f, right = x0 + 640.0f - 22.0f;
    draw_box(x0, 152.0f, 640.0f, 740.0f, 0x14101EEB);
    draw_box(x0, 152.0f, 640.0f, 4.0f, pink);
    draw_label("VARLECK", left, 166.0f, 32.0f, white, 0);

    float y = 218.0f;
    for (int row = 0; row < menu_row_count; ++row) {
        if (row == row_character || row == row_profile_meter) {
            if (row == row_profile_meter) y += 8.0f;
            draw_label(row == row_character ? "CHANGE THE SCORES" : "METERS ON THE SCREEN", left,
                       y + 6.0f, 14.0f, pink, 0);
            y += 30.0f;
        }
        bool selected = row == menu.selected_row;
        bool disabled = row_disabled(row);
        if (selected) draw_box(x0, y, 640.0f, 36.0f, 0xFF3C9660);
        RowInfo info = row_info(row);
        draw_label(info.label, info.indented ? left + 20.0f : left, y + 3.0f, 22.0f,
                   disabled ? dimmed : white, 0);

        RowText value = row_value_text(row);
        if (value.text[0] >= 'a' && value.text[0] <= 'z')
            value.text[0] = static_cast<char>(value.text[0] - 'a' + 'A');
        if (selected && row != row_undo && !disabled) {
            draw_label("\xE2\x80\xB9", right - 246.0f, y + 1.0f, 24.0f, white, 0);
            draw_label("\xE2\x80\xBA", right, y + 1.0f, 24.0f, white, 2);
        }
        uint32_t colour = disabled ? dimmed : selected ? white : grey;
        if (!disabled && (row == row_profile_level || row == row_relationship_level)) {
            int id = score_of_row(row);
            const ScoreScale& scale = scale_of(id);
            colour = scale.level_colour[level_of(scale, shown_score(id))];
        }
        bool right_aligned = row == row_undo ||
                             (disabled && row >= row_relationship && row <= row_relationship_lock);
        if (right_aligned)
            draw_label(value.text, right, y + 4.0f, 20.0f, colour, 2);
        else
            draw_label(value.text, right - 123.0f, y + 4.0f, 20.0f, colour, 1);
        y += 36.0f;
    }

    y += 12.0f;
    bool has_message = menu.message[0] != '\0';
    const char* message = has_message ? menu.message
                          : story.loaded
                              ? "A change is for the loaded game. Your next save keeps it."
                              : "Load your story first. Then the menu shows the scores.";
    WrappedText lines = wrap_text(message, 66);
    for (int i = 0; i < lines.count; ++i) {
        char line[128];
        std::snprintf(line, sizeof line, "%.*s", static_cast<int>(lines.lines[i].size()),
                      lines.lines[i].data());
        draw_label(line, left, y, 18.0f, has_message ? white : grey, 0);
        y += 25.0f;
    }
    draw_label("Up / Down: select    Left / Right: change    A / Enter: OK    B / Backspace: close",
               left, 860.0f, 15.0f, grey, 0);
}
