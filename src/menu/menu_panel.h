#pragma once
// The menu's panel on the screen: its rows, their values and the message line, beside the
// meters. Draws what menu_screen.h holds; changes nothing. Script thread only.

#include <cstddef>
#include <string_view>

// Word wrap of the message line: lines of at most `width` bytes, broken at the last space
// that fits. The lines point into `text`.
struct WrappedText {
    int count;
    std::string_view lines[8];
};
WrappedText wrap_text(std::string_view text, size_t width);

// Draws the panel; once per frame while the menu is open, after the meters. The panel stands
// beside the meters: `meters_width` is their width in units.
void draw_menu(float meters_width);
