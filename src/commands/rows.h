#pragma once
// What a line of a menu is. The in-game menu and the VISE page each keep a table of rows, in
// the order they are shown; a row's number is its place in its table, with the line of kind
// display_setting counted as one row for each display setting.

#include "settings/setting_table.h"
#include "text/texts.h"

#include <cstdint>
#include <optional>
#include <span>

enum class RowKind : uint8_t {
    status,          // the page's status line
    character,       // whose profile the score rows show, on the in-game menu
    score,           // a score, as a whole number
    level,           // a score's level
    lock,            // a score's lock
    undo,            // every score back to its value at load
    display_setting, // in a table, one line that stands for a row of kind setting for each
                     // display setting, in the order of their table
    setting,         // a setting of Varleck.ini, offered as its form says (player_settings.h)
    action,          // something done at a press
    page,            // a link to another page
};

// Where a row's value stands: centred between the arrows that change it, or at the right edge,
// where a row without a value to choose says what it has to say.
enum class ValueAlign : uint8_t { between_arrows, right };

// A row's `target` beyond the ScoreIds: every score (Undo), or, on the in-game menu, the
// profile of the character it shows.
constexpr int8_t every_score = -1;
constexpr int8_t shown_profile = -2;

struct Row {
    RowKind kind;
    TextId label = TextId::page_description;   // a setting's row: its setting's
    TextId tooltip = TextId::page_description; // the page's help line for the item; a setting's
    std::optional<TextId> heading = {};        // the heading that stands above the row
    int8_t target = 0; // the score the row shows and changes: a ScoreId, or shown_profile; Undo's
                       // every_score
    const SettingInfo* setting = nullptr; // a setting's row: its line of the settings' table
    bool indented = false;                // under the row it belongs to
    ValueAlign align = ValueAlign::between_arrows;
    // Why the row cannot be used now, given its score; null when it always can.
    std::optional<TextId> (*refusal)(int id) = nullptr;
};

// Whether rows of `kind` show and change one score, their target.
constexpr bool shows_a_score(RowKind kind) {
    return kind == RowKind::score || kind == RowKind::level || kind == RowKind::lock;
}

// How many rows `table` has: each display setting a row of its own.
int row_count(std::span<const Row> table);

// How many rows of `table` stand under a heading of their own.
int heading_count(std::span<const Row> table);

// The number of the row of `table` labelled `label`: the first at or below the row labelled
// `under`, when that is given; -1 when there is none. A constant for a row that stands above
// the meters' settings.
constexpr int row_number(std::span<const Row> table, TextId label,
                         std::optional<TextId> under = {}) {
    int number = 0;
    bool below = !under;
    auto found = [&](TextId row_label) {
        below = below || row_label == *under;
        return below && row_label == label;
    };
    for (const Row& line : table) {
        if (line.kind != RowKind::display_setting) {
            if (found(line.setting ? line.setting->label : line.label)) return number;
            ++number;
            continue;
        }
        for (const SettingInfo& setting : display_settings) {
            if (found(setting.label)) return number;
            ++number;
        }
    }
    return -1;
}

// Row `number` of `table`; a display setting's row has kind setting, its setting and, for the
// first of them, the line's heading; a setting's row its setting's label and tooltip. A number
// beyond the table gives a status row, which shows and does nothing.
inline Row row_of(std::span<const Row> table, int number) {
    for (const Row& line : table) {
        if (line.kind != RowKind::display_setting) {
            if (number == 0) {
                Row row = line;
                if (row.setting) {
                    row.label = row.setting->label;
                    row.tooltip = row.setting->tooltip;
                }
                return row;
            }
            --number;
            continue;
        }
        auto count = static_cast<int>(display_settings.size());
        if (number >= count) {
            number -= count;
            continue;
        }
        const SettingInfo& setting = display_settings[static_cast<size_t>(number)];
        Row row = line;
        row.kind = RowKind::setting;
        row.label = setting.label;
        row.tooltip = setting.tooltip;
        row.setting = &setting;
        if (number != 0) row.heading.reset();
        return row;
    }
    return {RowKind::status, TextId::page_description};
}
