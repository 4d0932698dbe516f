#pragma once
// The meters over the game: a stack of up to three panels, each with its level, its score and
// a bar cut into the four levels. Geometry in the drawing layer's virtual units.
// Script thread only.

#include "meters/meter_animation.h"
#include "story/score_model.h"

#include <cstdint>

// A meter's geometry at size factor 1, in units: positions are from the meter's top left
// corner, except the stack's, which are on the screen.
struct MeterLayout {
    float width, height;
    float pitch;                 // from one stacked meter's top to the next: its height and a gap
    float accent_width;          // the level-coloured strip along the left edge
    float text_left, text_right; // where the texts and the bar start, and where texts end
    float caption_top, caption_size;             // the title and the status
    float value_top, value_size;                 // the level's name and the score
    float change_right, change_top, change_size; // the change on show, left of the score
    float bar_top, bar_width, bar_height;
    float segment_gap;           // on each side of a level start, between two segments
    float icon_size, icon_reach; // the icon, which may stand this far past the bar's ends
    float needle_inset;          // the needle stays this far inside the bar's ends
    float needle_outline_width, needle_outline_rise, needle_outline_height;
    float needle_width, needle_rise, needle_height; // rise: how far above the bar it starts
    // The stack: its distance from the screen's left or right edge, and where it stands.
    float edge_margin;
    float top;              // top left and top right: the first meter's top
    float top_center_top;   // top center: the same
    float bottom_left_end;  // bottom left: where the last meter ends
    float bottom_right_end; // bottom right: the same, before any room shift
};
constexpr MeterLayout meter_layout = {
    .width = 360.0f,
    .height = 98.0f,
    .pitch = 106.0f,
    .accent_width = 4.0f,
    .text_left = 20.0f,
    .text_right = 344.0f,
    .caption_top = 8.0f,
    .caption_size = 14.0f,
    .value_top = 25.0f,
    .value_size = 24.0f,
    .change_right = 286.0f,
    .change_top = 30.0f,
    .change_size = 18.0f,
    .bar_top = 71.0f,
    .bar_width = 324.0f,
    .bar_height = 12.0f,
    .segment_gap = 1.5f,
    .icon_size = 34.0f,
    .icon_reach = 11.0f,
    .needle_inset = 2.0f,
    .needle_outline_width = 8.0f,
    .needle_outline_rise = 6.0f,
    .needle_outline_height = 24.0f,
    .needle_width = 4.0f,
    .needle_rise = 5.0f,
    .needle_height = 22.0f,
    .edge_margin = 29.0f,
    .top = 112.0f,
    .top_center_top = 40.0f,
    .bottom_left_end = 800.0f,
    .bottom_right_end = 955.0f,
};
static_assert(meter_layout.text_left + meter_layout.bar_width == meter_layout.text_right);

// The meters' colours, 0xRRGGBBAA; the levels' own come from their scales, the change's from
// change_looks.
struct MeterColours {
    uint32_t box, caption, text;
    uint32_t track; // a segment's unfilled part
    uint32_t tick;
    uint32_t needle_outline, needle;
};
constexpr MeterColours meter_colours = {
    .box = 0x14101ECC,
    .caption = 0xC8C8D2FF,
    .text = 0xFFFFFFFF,
    .track = 0xFFFFFF38,
    .tick = 0x14101EBF,
    .needle_outline = 0x14101EFF,
    .needle = 0xFFFFFFFF,
};

// How the change on show is told in each ColourSet, by its number; the bar's flash is
// bar_colour's. The colour-blind set adds a mark, so that no change is told by colour alone.
struct ChangeMark {
    const char* utf8;  // drawn before the change's number, a space between; empty: none
    const char* ascii; // the same where the host is VISE
};
struct ChangeLook {
    uint32_t rise, fall;           // the change's number
    uint32_t gain_zone, loss_zone; // the part of the bar that the change covers
    ChangeMark rise_mark, fall_mark;
};
constexpr ChangeLook change_looks[] = {
    {.rise = 0x6FE8A4FF,
     .fall = 0xFF7272FF,
     .gain_zone = 0xFFFFFFA0,
     .loss_zone = 0xFF7272D9,
     .rise_mark = {"", ""},
     .fall_mark = {"", ""}},
    {.rise = 0x3C8CE6FF,
     .fall = 0xF08C28FF,
     .gain_zone = 0x3C8CE6A0,
     .loss_zone = 0xF08C28D9,
     .rise_mark = {"\xE2\x96\xB2", "^"},  // U+25B2, a triangle up
     .fall_mark = {"\xE2\x96\xBC", "v"}}, // U+25BC, a triangle down
};

// The per-frame meter pass; nothing unless a story is loaded. Every meter is drawn at the
// settings' opacity, times its fade's where it fades.
void draw_meters(uint64_t now, MenuView menu);

// The size factor of a MeterSize.
float meter_scale_factor(int size);

// For tests.
// One meter with its top left corner at (x, y), size factor s and `opacity` (0 to 1), the
// settings' opacity left out.
void draw_meter(int id, float x, float y, float s, float opacity, uint64_t now);
