#include "commands/rows.h"

int row_count(std::span<const Row> table) {
    int count = 0;
    for (const Row& line : table)
        count +=
            line.kind == RowKind::display_setting ? static_cast<int>(display_settings.size()) : 1;
    return count;
}

int heading_count(std::span<const Row> table) {
    int count = 0;
    for (const Row& line : table)
        count +=
            line.heading && (line.kind != RowKind::display_setting || !display_settings.empty());
    return count;
}
