#pragma once
// The menu's panel on the screen: its rows, their values and the message line, beside the
// meters. Draws what menu_screen.h holds; changes nothing. Script thread only.

#include <cstddef>
#include <string_view>

// Where the open menu's panel stands, and where the meters stand while it is open, in units.
struct MenuPlacement {
    float panel_left;
    float meters_left; // the meter stack's left edge while the menu is open; negative: its own
};
// The panel beside the meters, `meters_width` units wide, on a screen `width` units wide: on
// the side away from them, or left of them at the top center. Where that would cover them, the
// panel stands at the left edge and the meters right of it, when both fit; on a screen too
// narrow even for that, the panel stands at the left edge over them.
MenuPlacement place_menu(float width, float meters_width);

// Draws the panel where `placement` says; once per frame while the menu is open, after the
// meters.
void draw_menu(const MenuPlacement& placement);

// For tests.
// Word wrap of the message line: lines of at most `width` characters (of UTF-8 text, so that a
// line of Cyrillic is as long as one of Latin letters), broken at the last space that fits,
// never within a character. The lines point into `message`.
struct WrappedText {
    int count;
    std::string_view lines[8];
};
WrappedText wrap_text(std::string_view message, size_t width);
