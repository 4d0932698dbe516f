#pragma once
// Reading the in-game menu back from a frame's drawing calls.

#include "harness/harness.h"
#include "menu/menu_screen.h"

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

// The highlighted row, from the highlight's top edge; -1 when none is drawn.
inline int highlighted_row(const std::vector<HostCall>& drawing) {
    for (const HostCall& call : drawing) {
        if (call.kind != HostCallKind::draw_rect || call.colour != 0xFF3C9660) continue;
        int y = static_cast<int>(std::lround(call.y * 1080));
        return y < 574 ? (y - 248) / 36 : 8 + (y - 574) / 36;
    }
    return -1;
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

// The value text drawn on a row.
inline std::string row_value(const std::vector<HostCall>& drawing, int row) {
    int top = row < 8 ? 248 + 36 * row : 574 + 36 * (row - 8);
    for (const HostCall& call : drawing)
        if (call.kind == HostCallKind::draw_text && std::lround(call.size * 1080) == 20 &&
            std::fabs(call.y * 1080 - static_cast<float>(top + 4)) < 0.5f)
            return call.text;
    return "";
}

// A game of the menu's tests: Varleck.ini with `lines`, and no backup to make.
inline ScenarioOptions with_ini(const std::string& lines) {
    ScenarioOptions options;
    options.ini = "[Varleck]\r\nbackup=0\r\n" + lines;
    return options;
}

// Moves the open menu's selection to `row` with fresh presses of Down, as a player would.
inline void select_row(Scenario& game, MenuRow row) {
    // More presses than the menu has rows: one lap at most.
    for (int presses = 0; presses < 64; ++presses) {
        if (highlighted_row(game.last_frame_drawing()) == row) return;
        game.press_key(vk_down);
    }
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
