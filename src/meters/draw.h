#pragma once
// The drawing layer under everything we put on screen.
//
// Coordinates: a virtual screen 1080 units tall and virtual_width() units wide, origin at the
// window's top left, y downwards. One unit is screen_height / 1080 pixels both ways, so units
// are square and a drawing keeps its proportions on any window. Colours are 0xRRGGBBAA.
// Script thread only, inside a frame.

#include <cstdint>

constexpr float virtual_height = 1080.0f;

// The client size of the foreground window in pixels, 1920 by 1080 until first read; owned by
// draw.cpp.
extern const float& screen_width;
extern const float& screen_height;
// Reads the foreground window's client size once per frame; the last good size stays when
// the read fails or gives an empty window.
void read_screen_size();

// 1080 * screen_width / screen_height.
float virtual_width();

// A filled rectangle, snapped to whole pixels and at least one pixel each way; nothing when
// the width or height is zero or less.
void draw_box(float x, float y, float width, float height, uint32_t colour);

// One line of UTF-8 text anchored at (x, y), `size` units tall; align 0 starts at x, 1 centres
// on x, 2 ends at x. Converted to ASCII lookalikes first when the host is VISE.
void draw_label(const char* text, float x, float y, float size, uint32_t colour, int align);

// The colour with its alpha scaled by `opacity` (0 to 1), for what fades in and out; an
// opacity of 1 leaves it as it is. Fade a colour once for all that is drawn with it.
uint32_t faded(uint32_t colour, float opacity);

// For tests.
// Takes a size in pixels; both above 0. For the demo's screens and the tests.
void set_screen_size(float width, float height);
