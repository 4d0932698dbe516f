#include "commands/rows.h"

int row_count(std::span<const Row> table) {
    int count = 0;
    for (const Row& line : table)
        count +=
            line.kind == RowKind::display_setting ? static_cast<int>(display_settings.size()) : 1;
    return count;
}

Row row_of(std::span<const Row> table, int number) {
    for (const Row& line : table) {
        if (line.kind != RowKind::display_setting) {
            if (number == 0) return line;
            --number;
            continue;
        }
        auto count = static_cast<int>(display_settings.size());
        if (number >= count) {
            number -= count;
            continue;
        }
        const DisplaySettingInfo& setting = display_settings[static_cast<size_t>(number)];
        Row row = line;
        row.label = setting.label;
        row.tooltip = setting.tooltip;
        row.target = static_cast<int8_t>(number);
        if (number != 0) row.heading.reset();
        return row;
    }
    return {RowKind::status, TextId::page_description};
}
