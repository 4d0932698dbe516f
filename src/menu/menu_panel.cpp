#include "menu/menu_panel.h"

#include "changes/score_changes.h"
#include "commands/commands.h"
#include "menu/menu_screen.h"
#include "meters/draw.h"
#include "settings/settings.h"
#include "story/score_model.h"
#include "text/text.h"
#include "text/texts.h"

#include <algorithm>
#include <cstdio>

namespace {

// The panel's geometry, in units. Texts keep `padding` from its sides; the rows' values are
// centred `value_centre` left of the right padding, between arrows `arrows_apart` wide.
struct PanelLayout {
    float width, top;
    float accent_height; // the strip along the top
    float padding;
    float side_margin; // from the screen's edge, on the side away from the meters
    float meters_gap;  // at the top center: between the panel and the meters
    float title_top, title_size;
    float rows_top;
    float group_gap; // above the second group's heading
    float heading_drop, heading_size, heading_height;
    float row_height;
    float label_drop, label_size, indent;
    float arrow_drop, arrow_size, arrows_apart;
    float value_drop, value_size, value_centre;
    float message_gap, message_size, message_line_height;
    size_t message_width;             // characters on one line of the message, in English
    float hint_below_rows, hint_size; // below the last row: the message's two lines between
    float bottom_below_hint;
};
constexpr PanelLayout panel = {
    .width = 640.0f,
    .top = 152.0f,
    .accent_height = 4.0f,
    .padding = 22.0f,
    .side_margin = 96.0f,
    .meters_gap = 16.0f,
    .title_top = 166.0f,
    .title_size = 32.0f,
    .rows_top = 218.0f,
    .group_gap = 8.0f,
    .heading_drop = 6.0f,
    .heading_size = 14.0f,
    .heading_height = 30.0f,
    .row_height = 36.0f,
    .label_drop = 3.0f,
    .label_size = 22.0f,
    .indent = 20.0f,
    .arrow_drop = 1.0f,
    .arrow_size = 24.0f,
    .arrows_apart = 246.0f,
    .value_drop = 4.0f,
    .value_size = 20.0f,
    .value_centre = 123.0f,
    .message_gap = 12.0f,
    .message_size = 18.0f,
    .message_line_height = 25.0f,
    .message_width = 66,
    .hint_below_rows = 70.0f,
    .hint_size = 15.0f,
    .bottom_below_hint = 32.0f,
};

constexpr uint32_t white = 0xFFFFFFFF;
constexpr uint32_t grey = 0xC8C8D2FF;
constexpr uint32_t dimmed = 0xC8C8D280;
constexpr uint32_t pink = 0xFF3C96FF;
constexpr uint32_t panel_colour = 0x14101EEB;
constexpr uint32_t selection_colour = 0xFF3C9660;

// The row's value with its first letter raised, as the menu draws it.
RowText shown_row_value(const Row& row) {
    RowText value = row_value_text(row);
    raise_first_letter(value.text);
    return value;
}

// The panel down to `bottom`, its accent and its title.
void draw_panel_frame(float x0, float left, float bottom) {
    draw_box(x0, panel.top, panel.width, bottom - panel.top, panel_colour);
    draw_box(x0, panel.top, panel.width, panel.accent_height, pink);
    draw_label(text(menu.settings_page ? TextId::settings_title : TextId::menu_title), left,
               panel.title_top, panel.title_size, white, 0);
}

// One row at `y`: its label, its value and, when it is selected and can change, the arrows.
void draw_row(const Row& row, bool selected, float x0, float left, float right, float y) {
    bool disabled = row_disabled(row);
    if (selected) draw_box(x0, y, panel.width, panel.row_height, selection_colour);
    draw_label(text(row.label), row.indented ? left + panel.indent : left, y + panel.label_drop,
               panel.label_size, disabled ? dimmed : white, 0);

    RowText value = shown_row_value(row);
    bool between_arrows = row.align == ValueAlign::between_arrows && !value.status;
    if (selected && between_arrows && !disabled) {
        draw_label("\xE2\x80\xB9", right - panel.arrows_apart, y + panel.arrow_drop,
                   panel.arrow_size, white, 0);
        draw_label("\xE2\x80\xBA", right, y + panel.arrow_drop, panel.arrow_size, white, 2);
    }
    uint32_t colour = disabled ? dimmed : selected ? white : grey;
    if (!disabled && row.kind == RowKind::level) {
        const ScoreScale& scale = scale_of(row.target);
        colour = scale.level_colour[level_of(scale, shown_score(row.target))];
    }
    if (between_arrows)
        draw_label(value.text, right - panel.value_centre, y + panel.value_drop, panel.value_size,
                   colour, 1);
    else
        draw_label(value.text, right, y + panel.value_drop, panel.value_size, colour, 2);
}

// Where the rows end: each group under its heading, a gap between groups.
float rows_end() {
    int headings = menu_heading_count();
    return panel.rows_top + static_cast<float>(menu_row_count()) * panel.row_height +
           static_cast<float>(headings) * panel.heading_height +
           static_cast<float>(headings > 0 ? headings - 1 : 0) * panel.group_gap;
}

void draw_rows(float x0, float left, float right) {
    float y = panel.rows_top;
    for (int number = 0, count = menu_row_count(); number < count; ++number) {
        Row row = menu_row(number);
        if (row.heading) {
            if (number != 0) y += panel.group_gap;
            draw_label(text(*row.heading), left, y + panel.heading_drop, panel.heading_size, pink,
                       0);
            y += panel.heading_height;
        }
        draw_row(row, number == menu.selected_row, x0, left, right, y);
        y += panel.row_height;
    }
}

// The message line, wrapped, from `y`; the default hint while there is no message.
void draw_message(float left, float y) {
    bool has_message = message_line.text[0] != '\0';
    FilledText stopped;
    const char* message = has_message ? message_line.text : text(TextId::message_load_first_then);
    if (!has_message && story.loaded && change_state.writes_stopped) {
        // The game kept none of the last writes: a change is no longer for the game.
        stopped = writes_stopped_text();
        message = stopped.text;
    } else if (!has_message && story.loaded) {
        message = text(TextId::message_change_is_for_the_game);
    }
    // A translation leaves a tenth of room for the game's font, whose letters are not those
    // the layout was measured with.
    size_t width = english_in_use() ? panel.message_width : panel.message_width * 9 / 10;
    WrappedText lines = wrap_text(message, width);
    for (int i = 0; i < lines.count; ++i) {
        char line[256];
        std::snprintf(line, sizeof line, "%.*s", static_cast<int>(lines.lines[i].size()),
                      lines.lines[i].data());
        draw_label(line, left, y, panel.message_size, has_message ? white : grey, 0);
        y += panel.message_line_height;
    }
}

} // namespace

WrappedText wrap_text(std::string_view message, size_t width) {
    WrappedText wrapped{};
    constexpr int capacity = static_cast<int>(std::size(WrappedText{}.lines));
    for (size_t end; (end = after_characters(message, width)) != std::string_view::npos &&
                     wrapped.count < capacity - 1;) {
        // The last space within the width, or the one right after it; else a cut at the width.
        size_t space = message.substr(0, end + 1).rfind(' ');
        size_t length = space != std::string_view::npos && space >= 1 ? space : end;
        wrapped.lines[wrapped.count++] = message.substr(0, length);
        message.remove_prefix(length);
        if (!message.empty() && message.front() == ' ') message.remove_prefix(1);
    }
    if (!message.empty()) wrapped.lines[wrapped.count++] = message;
    return wrapped;
}

MenuPlacement place_menu(float width, float meters_width) {
    switch (settings.position) {
    case position_top_left:
    case position_bottom_left:
        return {width - panel.side_margin - panel.width, -1.0f};
    case position_top_center: {
        float meters_left = (width - meters_width) * 0.5f;
        // Beside the centred meters, but not off the left edge.
        if (meters_left >= panel.width)
            return {
                std::clamp(meters_left - panel.width - panel.meters_gap, 0.0f, panel.side_margin),
                -1.0f};
        // On screens narrower than 16:9 the panel would cover the centred meters: it goes to
        // the left edge and they stand right of it, as long as they fit.
        float beside_the_panel = panel.meters_gap + panel.width + panel.meters_gap;
        if (beside_the_panel + meters_width <= width) return {panel.meters_gap, beside_the_panel};
        return {0.0f, -1.0f};
    }
    default:
        return {panel.side_margin, -1.0f};
    }
}

void draw_menu(const MenuPlacement& placement) {
    float x0 = placement.panel_left;
    float left = x0 + panel.padding, right = x0 + panel.width - panel.padding;
    // The panel grows with the rows.
    float rows_bottom = rows_end();
    float hint_top = rows_bottom + panel.hint_below_rows;
    draw_panel_frame(x0, left, hint_top + panel.bottom_below_hint);
    draw_rows(x0, left, right);
    draw_message(left, rows_bottom + panel.message_gap);
    draw_label(text(menu.settings_page ? TextId::settings_hint : TextId::menu_hint), left, hint_top,
               panel.hint_size, grey, 0);
}
