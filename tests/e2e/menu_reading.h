#pragma once
// Reading the in-game menu back from a frame's drawing calls.

#include "harness/harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

constexpr uint32_t vk_back = 0x08, vk_enter = 0x0D, vk_left = 0x25, vk_up = 0x26, vk_right = 0x27,
                   vk_down = 0x28, vk_f12 = 0x7B;

inline bool menu_is_drawn(const std::vector<HostCall>& drawing) {
    for (const HostCall& call : drawing)
        if (call.kind == HostCallKind::draw_text && std::string(call.text) == "VARLECK")
            return true;
    return false;
}

// A row of the menu as a player finds it: by its label, and for a label that two rows have
// (Jump to level, Lock) the first below the row labelled `under`.
struct RowName {
    std::string label;
    std::string under = {};
};

// Whether a text of `size` units is drawn inside the menu's panel: the meters beside it are not.
inline bool panel_text(const std::vector<HostCall>& drawing, const HostCall& call, int size) {
    if (call.kind != HostCallKind::draw_text || std::lround(call.size * 1080) != size) return false;
    for (const HostCall& box : drawing)
        if (box.kind == HostCallKind::draw_rect && box.colour == 0x14101EEB)
            return call.x >= box.x && call.x <= box.x + box.width;
    return false;
}

// The rows' labels as drawn, top to bottom (22 units tall).
inline std::vector<const HostCall*> row_labels(const std::vector<HostCall>& drawing) {
    std::vector<const HostCall*> labels;
    for (const HostCall& call : drawing)
        if (panel_text(drawing, call, 22)) labels.push_back(&call);
    return labels;
}

// The place of row `name` among the rows drawn; -1 when none is.
inline int row_index(const std::vector<HostCall>& drawing, const RowName& name) {
    std::vector<const HostCall*> labels = row_labels(drawing);
    bool below = name.under.empty();
    for (size_t i = 0; i < labels.size(); ++i) {
        below = below || labels[i]->text == name.under;
        if (below && labels[i]->text == name.label) return static_cast<int>(i);
    }
    return -1;
}

// The place among the rows drawn of the row whose label stands in the highlight; -1 when
// none is highlighted.
inline int highlighted_row(const std::vector<HostCall>& drawing) {
    for (const HostCall& call : drawing) {
        if (call.kind != HostCallKind::draw_rect || call.colour != 0xFF3C9660) continue;
        std::vector<const HostCall*> labels = row_labels(drawing);
        for (size_t i = 0; i < labels.size(); ++i)
            if (labels[i]->y >= call.y && labels[i]->y < call.y + call.height)
                return static_cast<int>(i);
    }
    return -1;
}

inline bool is_highlighted(const std::vector<HostCall>& drawing, const RowName& name) {
    int row = row_index(drawing, name);
    return row >= 0 && highlighted_row(drawing) == row;
}

// The message line's lines (18 units tall, below the rows).
inline std::vector<std::string> message_lines(const std::vector<HostCall>& drawing) {
    std::vector<std::string> lines;
    for (const HostCall& call : drawing)
        if (call.kind == HostCallKind::draw_text && std::lround(call.size * 1080) == 18 &&
            call.y * 1080 > 790)
            lines.push_back(call.text);
    return lines;
}

// The value text drawn on row `name`, on its label's line (20 units tall); empty when none is.
inline std::string row_value(const std::vector<HostCall>& drawing, const RowName& name) {
    int row = row_index(drawing, name);
    if (row < 0) return "";
    float y = row_labels(drawing)[static_cast<size_t>(row)]->y;
    for (const HostCall& call : drawing)
        if (panel_text(drawing, call, 20) && std::fabs(call.y - y) * 1080 < 2.0f) return call.text;
    return "";
}

// A game of the menu's tests: Varleck.ini with `lines`, and no backup to make.
inline ScenarioOptions with_ini(const std::string& lines) {
    ScenarioOptions options;
    options.ini = "[Varleck]\r\nbackup=0\r\n" + lines;
    return options;
}

// Moves the open menu's selection to row `name` with fresh presses of Down, as a player would.
inline void select_row(Scenario& game, const RowName& name) {
    // More presses than the menu has rows: one lap at most.
    for (int presses = 0; presses < 64; ++presses) {
        if (is_highlighted(game.last_frame_drawing(), name)) return;
        game.press_key(vk_down);
    }
    ADD_FAILURE() << "no row " << name.label;
}

// The controller chord as a player presses it: `first` held for a frame, then the whole chord
// for a frame, then every button up.
inline void press_chord(Scenario& game, uint16_t first = 0x0200, uint16_t chord = 0x0240) {
    game.set_pad(first);
    game.run_frames(1);
    game.set_pad(chord);
    game.run_frames(1);
    game.set_pad(0);
    game.run_frames(1);
}
